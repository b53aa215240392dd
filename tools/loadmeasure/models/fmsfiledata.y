/* The file management's data of a file (FMS FILE DATA): each subfile with
   its size in blocks. */
/*@ version 1 */

%token TITLE "FMS FILE DATA"
%token HSUBFILE "SUBFILE"
%token HSIZE "SIZE"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: TITLE slf '\n' heads rows KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

heads: HSUBFILE HSIZE '\n' ;

rows: %empty
    | rows row /*@ L */
    ;
row: subfile size '\n' ;

subfile: VARIABLE ;
size: UNSIGNED ;

%%
