/* The recording groups (ILRGP;): TRG, recording period length, number of
   periods, recording object number (id) and text (ro); an SPG without
   groups lists none. */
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

rows: %empty
    | rows row /*@ L */
    ;
row: trg rpl nrp id ro '\n' ;

trg: UNSIGNED ;
rpl: UNSIGNED ;
nrp: UNSIGNED ;
id: UNSIGNED ;
ro: VARIABLE ;

%%
