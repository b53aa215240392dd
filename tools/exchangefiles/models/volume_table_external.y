/* The external volumes of the I/O group: each volume with its node and device. */
/*@ version 1 */

%token TITLE "VOLUME TABLE EXTERNAL"
%token HVOLUME "VOLUME"
%token HNODE "NODE"
%token HIO "IO"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: TITLE slf '\n' heads rows KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

heads: HVOLUME HNODE HIO '\n' ;

rows: %empty
    | rows row /*@ L */
    ;
row: volume node io '\n' ;

volume: VARIABLE ;
node: VARIABLE ;
io: VARIABLE ;

%%
