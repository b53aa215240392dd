/* The time tables of the recording groups (ILTTP;): start date and time,
   number of days, TRG and output device. */
/*@ version 1 */

%token TITLE "ZEV TRAFFIC RECORDING TIME TABLE DATA"
%token HDATE "DATE"
%token HTIME "TIME"
%token HDAYS "DAYS"
%token HTRG "TRG"
%token HDEV "DEVICE"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: TITLE slf '\n' heads rows KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

heads: HDATE HTIME HDAYS HTRG HDEV '\n' ;

rows: %empty
    | rows row /*@ L */
    ;
row: date time days trg io '\n' ;

date: UNSIGNED ;
time: UNSIGNED ;
days: UNSIGNED ;
trg: UNSIGNED ;
io: VARIABLE ;

%%
