/* One file's FPU data as releases without the remove time print it
   (INFUP:FILE=f;): identity, rule, equipment and polling, then its
   destinations, one a line. */
/*@ version 1 */

%token TITLE "FILE PROCESS UTILITY"
%token HFILE "FILE"
%token HFILEID2 "FILEID2"
%token HRULE2 "RULE2"
%token HEQUIP "EQUIP"
%token HPOLL "POLL"
%token HDEST "DEST"
%token KEND "END"
%token VARIABLE

%%

printout: TITLE slf '\n' heads row dests KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

heads: HFILE HFILEID2 HRULE2 HEQUIP HPOLL '\n' ;
row: file fileid2 rule2 equip poll '\n' ;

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
dest: VARIABLE ;

%%
