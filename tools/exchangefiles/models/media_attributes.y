/* The medium in a node's drive (INMEP:NODE=,IO=;, a spontaneous result): its node, device, volume and format. */
/*@ version 1 */

%token TITLE "MEDIA ATTRIBUTES"
%token HNODE "NODE"
%token HIO "IO"
%token HVOLUME "VOLUME"
%token HFORMAT "FORMAT"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: TITLE slf '\n' heads rows KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

heads: HNODE HIO HVOLUME HFORMAT '\n' ;

rows: %empty
    | rows row /*@ L */
    ;
row: node io volume format '\n' ;

node: VARIABLE ;
io: VARIABLE ;
volume: VARIABLE ;
format: VARIABLE ;

%%
