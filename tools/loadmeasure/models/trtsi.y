/* A CP load result (TRTSI:MP=n; or as it comes on its own): the program's
   values, then the load and the eight overload figures, each block after
   an empty line (empty lines are no tokens). */
/*@ version 1 */

%token TITLE "PROCESSOR LOAD MEASUREMENT RESULT"
%token HMP "MP"
%token HNRP "NRP"
%token HRPL "RPL"
%token HRPER "RPER"
%token HGRN "GRN"
%token HDATE "DATE"
%token HTIME "TIME"
%token HPLOAD "PLOAD"
%token HOFFDO "OFFDO"
%token HOFFDI "OFFDI"
%token HFTCHDO "FTCHDO"
%token HFTCHDI "FTCHDI"
%token HOFFMH "OFFMH"
%token HOFFML "OFFML"
%token HFTCHH "FTCHH"
%token HFTCHL "FTCHL"
%token KEND "END"
%token UNSIGNED DECINUM

%%

printout: TITLE slf '\n' program load KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

program: HMP HNRP HRPL HRPER HGRN HDATE HTIME '\n'
         mp nrp rpl rper grn date time '\n' ;
load: HPLOAD HOFFDO HOFFDI HFTCHDO HFTCHDI HOFFMH HOFFML HFTCHH HFTCHL '\n'
      pload offdo offdi ftchdo ftchdi offmh offml ftchh ftchl '\n' ;

mp: UNSIGNED ;
nrp: UNSIGNED ;
rpl: UNSIGNED ;
rper: UNSIGNED ;
grn: UNSIGNED ;
date: UNSIGNED ;
time: UNSIGNED ;
pload: UNSIGNED ;
offdo: DECINUM ;
offdi: DECINUM ;
ftchdo: DECINUM ;
ftchdi: DECINUM ;
offmh: DECINUM ;
offml: DECINUM ;
ftchh: DECINUM ;
ftchl: DECINUM ;

%%
