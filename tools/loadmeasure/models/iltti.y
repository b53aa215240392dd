/* An SP load result (a recording of a traffic recording group): TRG,
   date (yyyy-mm-dd), time, RPL and NRP, then the recording object, the CPU
   load in percent and the storage figures in K bytes under a heading of
   three lines. The empty lines between the blocks are no tokens. */
/*@ version 1 */

%token TITLE "ZEV TRAFFIC RECORDING RESULT"
%token HTRG "TRG"
%token HDATE "DATE"
%token HTIME "TIME"
%token HRPL "RPL"
%token HNRP "NRP"
%token HCM "CM"
%token HCPU "CPU"
%token HLOAD "LOAD"
%token HTOTAL "TOTAL"
%token HSTORAGE "STORAGE"
%token HNOT "NOT"
%token HUSED "USED"
%token HPERCENT "(%)"
%token HK "K"
%token HBYTES "BYTES"
%token KEND "END"
%token UNSIGNED DECINUM

%%

printout: TITLE slf '\n' recording heads values KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

recording: HTRG HDATE HTIME HRPL HNRP '\n' trg date time rpl nrp '\n' ;
heads: HCM HCPU HTOTAL HSTORAGE '\n'
       HLOAD HSTORAGE HNOT HUSED '\n'
       HPERCENT HK HBYTES HK HBYTES '\n' ;
values: cm cl ts snu '\n' ;

trg: UNSIGNED ;
date: UNSIGNED '-' UNSIGNED '-' UNSIGNED ;
time: UNSIGNED ;
rpl: UNSIGNED ;
nrp: UNSIGNED ;
cm: UNSIGNED ;
cl: DECINUM | UNSIGNED ;  /* a whole load may come without decimals */
ts: UNSIGNED ;
snu: UNSIGNED ;

%%
