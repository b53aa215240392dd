/* Printouts of the project's MML exchange emulator (testing/mmlemu): a
   header line (exchange, "TIME yymmdd hhmm", "PAGE n"), the body of EXIDP
   or ALRLP, and "END". The emulator's header names no "AD-" exchange, so
   the scanner keeps it and the grammar reads it. */
/*@ version 1 */

%token KTIME "TIME"
%token KPAGE "PAGE"
%token IDTITLE "EXCHANGE IDENTITY DATA"
%token HTYPE "TYPE"
%token HSTATE "STATE"
%token ALTITLE "ALARM LIST"
%token NOALARMS "NO ALARMS"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: header body KEND ;
header: EXCHANGE KTIME DATE TIME KPAGE PAGE ;
EXCHANGE: VARIABLE ;
DATE: UNSIGNED ;
TIME: UNSIGNED ;
PAGE: UNSIGNED ;

body: identity
    | alarms
    ;
identity: IDTITLE HTYPE HSTATE units ;
units: unit
     | units unit /*@ L */
     ;
unit: TYPE STATE ;
TYPE: VARIABLE ;
STATE: VARIABLE ;

alarms: ALTITLE NOALARMS ;

%%
