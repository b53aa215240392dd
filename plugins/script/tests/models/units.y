/* The unit list the script tests have the exchange emulator print: a
   title, a heading and one line per unit, then "END", and the prompt
   "<" when the lines come from the channel's pool. The page header is left
   out by PARSE before the parser sees the printout. */
/*@ version 1 */

%token LTITLE "UNIT LIST"
%token HUNIT "UNIT"
%token HSTATE "STATE"
%token HLOAD "LOAD"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: LTITLE HUNIT HSTATE HLOAD units KEND prompt ;
prompt: %empty
      | '<'
      ;
units: unit
     | units unit /*@ L */
     ;
unit: UNIT STATE LOAD ;
UNIT: VARIABLE ;
STATE: VARIABLE ;
LOAD: UNSIGNED ;

%%
