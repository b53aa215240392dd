/* The time schedules of the measurement programs (TRTSP;), as the link
   hands them on: the "NWEEKS WEEKDAY" heading is cut out of the column
   heading before the parse. */
/*@ version 1 */

%token TITLE "TRAFFIC RECORDING TIME SCHEDULE"
%token HMP "MP"
%token HNRP "NRP"
%token HRPL "RPL"
%token HDATE "DATE"
%token HDAYS "DAYS"
%token HCAT "DAYCAT"
%token HTIME "TIME"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: TITLE slf '\n' heads rows KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

heads: HMP HNRP HRPL HDATE HDAYS HCAT HTIME '\n' ;

rows: row
    | rows row /*@ L */
    ;
row: mp nrp rpl date ndays dcat time '\n' ;

mp: UNSIGNED ;
nrp: UNSIGNED ;
rpl: UNSIGNED ;
date: UNSIGNED ;
ndays: UNSIGNED ;
dcat: VARIABLE ;
time: UNSIGNED ;

%%
