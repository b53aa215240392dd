/* The file process utility's printouts: its files with their first
   destination (INFDP; and INFUP;), a file's subfiles at a destination
   (INFSP:FILE=f,DEST=d;) and one subfile's transfer times
   (INFSP:FILE=f-n,DEST=d;), one numbered line per time. The times' column
   numbers, dates and times are decimal numbers: the readers find the
   sections by that kind. */
/*@ version 1 */

%token TITLE "FILE PROCESS UTILITY"
%token HFILE "FILE"
%token HDEST "DEST"
%token HSUBFILE "SUBFILE"
%token HCOL "COL"
%token HEVENT "EVENT"
%token HDATE "DATE"
%token HTIME "TIME"
%token KSTART "START"
%token KSTOP "STOP"
%token KFAIL "FAIL"
%token KEND "END"
%token VARIABLE DECINUM

%%

printout: TITLE slf '\n' body KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

body: files | subfiles | times ;

files: HFILE HDEST '\n' rows ;
rows: %empty
    | rows row /*@ L */
    ;
row: file dest '\n' ;

subfiles: HSUBFILE '\n' subs ;
subs: %empty
    | subs sub /*@ L */
    ;
sub: subfile '\n' ;

times: HSUBFILE HDEST '\n' subfile dest '\n' HCOL HEVENT HDATE HTIME '\n' events ;
events: %empty
      | events event /*@ L */
      ;
event: starttimecol KSTART date time '\n'
     | stoptimecol KSTOP date time '\n'
     | failtimecol KFAIL date time '\n'
     ;

file: VARIABLE ;
dest: VARIABLE ;
subfile: VARIABLE | DECINUM ;  /* the list names a subfile by its number */
starttimecol: DECINUM ;
stoptimecol: DECINUM ;
failtimecol: DECINUM ;
date: DECINUM ;
time: DECINUM ;

%%
