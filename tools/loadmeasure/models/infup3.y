/* One file's FPU data as the oldest releases print it
   (INFUP:FILE=f;): equipment, polling and remove time, then its
   destinations, one a line. */
/*@ version 1 */

%token TITLE "FILE PROCESS UTILITY"
%token HFILE "FILE"
%token HEQUIP "EQUIP"
%token HPOLL "POLL"
%token HREMOVE "REMOVE"
%token HDEST "DEST"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: TITLE slf '\n' heads row dests KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

heads: HFILE HEQUIP HPOLL HREMOVE '\n' ;
row: file equip poll remove '\n' ;

dests: HDEST '\n' list ;
list: %empty
    | list line /*@ L */
    ;
line: dest '\n' ;

file: VARIABLE ;
equip: VARIABLE ;
poll: VARIABLE ;
remove: UNSIGNED ;
dest: VARIABLE ;

%%
