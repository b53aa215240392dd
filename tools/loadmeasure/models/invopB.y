/* The volumes of the I/O group (INVOP;): each volume with its SPG. */
/*@ version 1 */

%token TITLE "VOLUME TABLE INTERNAL"
%token HVOLUME "VOLUME"
%token HSPG "SPG"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: TITLE slf '\n' heads rows KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

heads: HVOLUME HSPG '\n' ;

rows: %empty
    | rows row /*@ L */
    ;
row: volume spg '\n' ;

volume: VARIABLE ;
spg: UNSIGNED ;

%%
