/* Trunk groups in fixed columns. Column mode from the title on: every
   number or name comes after a column token of its end column, so IN and
   OUT are told apart by where they end. LOCATION is a fixed field (the
   characters up to column 16); NOTE, when there is one, starts with a
   character no terminal matches ("*"), gets a column token of its start
   column (26) and is read as a fixed field to the end of the line. */
/*@ version 1 */
/*@ offset 1000 */

%token TITLE "TRUNK GROUPS"
%token HGROUP "GROUP"
%token HLOC "LOCATION"
%token HIN "IN"
%token HOUT "OUT"
%token HNOTE "NOTE"
%token KEND "END"
%token COL4 1005
%token COL19 1020
%token COL24 1025
%token COL26 1027
%token FIXED
%token UNSIGNED VARIABLE

%%

printout: TITLE tcl '\n' heads rows KEND nml ;
tcl: %empty /*@ TCL */ ;
nml: %empty /*@ NML */ ;

heads: HGROUP HLOC HIN HOUT HNOTE '\n' ;

rows: row
    | rows row /*@ L */
    ;
row: Clm0004 GROUP d16 LOCATION INAOpt OUTAOpt NOTEAOpt '\n' ;

Clm0004: COL4 ;
GROUP: VARIABLE ;
d16: %empty /*@ D16 */ ;
LOCATION: FIXED ;

INAOpt: Clm0019 IN
      | nothing
      ;
Clm0019: COL19 ;
IN: UNSIGNED ;

OUTAOpt: Clm0024 OUT
       | nothing
       ;
Clm0024: COL24 ;
OUT: UNSIGNED ;

NOTEAOpt: Clm0026 d99 NOTE
        | nothing
        ;
Clm0026: COL26 ;
d99: %empty /*@ D99 */ ;
NOTE: FIXED ;

nothing: %empty ;

%%
