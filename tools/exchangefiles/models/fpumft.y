/* The result of a manual file transfer (INFTI:FILE=,DEST=;, a spontaneous result): the file, its destination and the result. */
/*@ version 1 */

%token TITLE "MANUAL FILE TRANSFER"
%token HFILE "FILE"
%token HDEST "DEST"
%token HRESULT "RESULT"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: TITLE slf '\n' heads rows KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

heads: HFILE HDEST HRESULT '\n' ;

rows: %empty
    | rows row /*@ L */
    ;
row: file dest result '\n' ;

file: VARIABLE ;
dest: VARIABLE ;
result: VARIABLE ;

%%
