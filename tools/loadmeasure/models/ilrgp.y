/* The recording groups (ILRGP;): TRG, recording period length, number of
   periods, recording object number and text. */
/*@ version 1 */

%token TITLE "ZEV TRAFFIC RECORDING GROUP DATA"
%token HTRG "TRG"
%token HRPL "RPL"
%token HNRP "NRP"
%token HOBJ "OBJECT"
%token HTEXT "TEXT"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: TITLE slf '\n' heads rows KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

heads: HTRG HRPL HNRP HOBJ HTEXT '\n' ;

rows: row
    | rows row /*@ L */
    ;
row: TRG RPL NRP OBJECT TEXT '\n' ;

TRG: UNSIGNED ;
RPL: UNSIGNED ;
NRP: UNSIGNED ;
OBJECT: UNSIGNED ;
TEXT: VARIABLE ;

%%
