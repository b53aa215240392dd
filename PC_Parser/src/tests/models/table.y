/* Link table: a title, a column-header line and one row per line. Line
   feeds are significant from the title on, so a row ends at its line
   feed and empty columns are seen as absent. DEV and SPEED may be empty;
   PEER is a number or a name. */
/*@ version 1 */

%token TITLE "LINK TABLE"
%token HLINK "LINK"
%token HDEV "DEV"
%token HSTATE "STATE"
%token HPEER "PEER"
%token HSPEED "SPEED"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: TITLE slf '\n' heads rows KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

heads: HLINK HDEV HSTATE HPEER HSPEED '\n' ;

rows: row
    | rows row /*@ L */
    ;
row: LINK DEVAOpt STATE PEERNOAPEERIDAEITHER SPEEDAOpt '\n' ;

LINK: VARIABLE ;
DEVAOpt: DEV
       | nothing
       ;
DEV: UNSIGNED ;
STATE: VARIABLE ;
PEERNOAPEERIDAEITHER: PEERNO
                    | PEERID
                    ;
PEERNO: UNSIGNED ;
PEERID: VARIABLE ;
SPEEDAOpt: SPEED
         | nothing
         ;
SPEED: UNSIGNED ;

nothing: %empty ;

%%
