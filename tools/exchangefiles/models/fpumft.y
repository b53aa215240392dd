/* The result of a manual file transfer (INFTI:FILE=,DEST=;, a spontaneous
   result): the file, its destination and the result, then, when printed,
   the last file sent, the reason of a failure and the date and time. */
/*@ version 1 */

%token TITLE "MANUAL FILE TRANSFER"
%token HFILE "FILE"
%token HDEST "DEST"
%token HRESULT "RESULT"
%token HLASTFILE "LASTFILE"
%token HREASON "REASON"
%token HDATE "DATE"
%token HTIME "TIME"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: TITLE slf '\n' heads rows extras KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

heads: HFILE HDEST HRESULT '\n' ;

rows: %empty
    | rows row /*@ L */
    ;
row: file dest result '\n' ;

extras: %empty
      | extras extra /*@ L */
      ;
extra: HLASTFILE lastfile '\n'
     | HREASON reason '\n'
     | HDATE date HTIME time '\n'
     ;

file: VARIABLE ;
dest: VARIABLE ;
result: VARIABLE ;
lastfile: VARIABLE ;
reason: UNSIGNED ;
date: UNSIGNED ;
time: UNSIGNED ;

%%
