/* The file process utility's files (INFDP;): each file with its
   destination. */
/*@ version 1 */

%token TITLE "FILE PROCESS UTILITY"
%token HFILE "FILE"
%token HDEST "DEST"
%token KEND "END"
%token VARIABLE

%%

printout: TITLE slf '\n' heads rows KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

heads: HFILE HDEST '\n' ;

rows: %empty
    | rows row /*@ L */
    ;
row: file dest '\n' ;

file: VARIABLE ;
dest: VARIABLE ;

%%
