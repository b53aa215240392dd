/* One file's FPU data (INFUP:FILE=f;): its second file identity, rule,
   equipment, polling and remove time, then its destinations, one a line. */
/*@ version 1 */

%token TITLE "FILE PROCESS UTILITY"
%token HFILE "FILE"
%token HFILEID2 "FILEID2"
%token HRULE2 "RULE2"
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

heads: HFILE HFILEID2 HRULE2 HEQUIP HPOLL HREMOVE '\n' ;
row: file fileid2 rule2 equip poll remove '\n' ;

dests: HDEST '\n' list ;
list: %empty
    | list line /*@ L */
    ;
line: dest '\n' ;

file: VARIABLE ;
fileid2: VARIABLE ;
rule2: VARIABLE ;
equip: VARIABLE ;
poll: VARIABLE ;
remove: UNSIGNED ;
dest: VARIABLE ;

%%
