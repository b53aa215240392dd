/* The state of the central processors (DPWSP;): the MAU, the standby side and its state. */
/*@ version 1 */

%token TITLE "CP STATE"
%token HMAU "MAU"
%token HSB "SB"
%token HSBSTATE "SBSTATE"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: TITLE slf '\n' columns rows KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

columns: HMAU HSB HSBSTATE '\n' ;

rows: %empty
    | rows row /*@ L */
    ;
row: mau sb sbstate '\n' ;

mau: VARIABLE ;
sb: VARIABLE ;
sbstate: VARIABLE ;

%%
