/* A database table printed on a file (DBTSP:TAB=...,FILE;): the answer
   that the print started, and the status printout at its end. Both name
   the print, its event, the table file and a fault code (0 for none). */
/*@ version 1 */

%token STARTED "DATABASE TABLE PRINTOUT ON FILE"
%token ENDED "DATABASE TABLE FILE PRINTOUT STATUS"
%token HPRID "PRID"
%token HEVENT "EVENT"
%token HFILE "FILE"
%token HFCODE "FCODE"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: lead title slf '\n' heads row KEND nml ;
title: STARTED
     | ENDED
     ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;
/* The page header and whatever else comes before the title. */
lead: %empty
    | lead VARIABLE
    | lead UNSIGNED
    ;

heads: HPRID HEVENT HFILE HFCODE '\n' ;
row: prid event file fcode '\n' ;

prid: UNSIGNED ;
event: VARIABLE ;
file: VARIABLE ;
fcode: UNSIGNED ;

%%
