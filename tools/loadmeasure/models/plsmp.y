/* The processor load measurement programs (PLSMP;): one row per program
   with its output device and state. */
/*@ version 1 */

%token TITLE "PROCESSOR LOAD MEASUREMENT PROGRAM"
%token HMP "MP"
%token HDEV "DEVICE"
%token HSTATE "STATE"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: TITLE slf '\n' heads rows KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

heads: HMP HDEV HSTATE '\n' ;

rows: row
    | rows row /*@ L */
    ;
row: mp io state '\n' ;

mp: UNSIGNED ;
io: VARIABLE ;
state: VARIABLE ;

%%
