/* An external volume of a node's drive (INVEP:NODE=,IO=;): its name, format, size and what is free. */
/*@ version 1 */

%token TITLE "VOLUME ATTRIBUTES EXTERNAL"
%token HVOLUME "VOLUME"
%token HFORMAT "FORMAT"
%token HSIZE "SIZE"
%token HFREE "FREE"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: TITLE slf '\n' heads rows KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

heads: HVOLUME HFORMAT HSIZE HFREE '\n' ;

rows: %empty
    | rows row /*@ L */
    ;
row: volume format size free '\n' ;

volume: VARIABLE ;
format: VARIABLE ;
size: UNSIGNED ;
free: UNSIGNED ;

%%
