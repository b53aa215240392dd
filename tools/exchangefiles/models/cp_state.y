/* The state of the central processors (DPWSP;): each side with its state. */
/*@ version 1 */

%token TITLE "CP STATE"
%token HSIDE "SIDE"
%token HSTATE "STATE"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: TITLE slf '\n' heads rows KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

heads: HSIDE HSTATE '\n' ;

rows: %empty
    | rows row /*@ L */
    ;
row: side state '\n' ;

side: VARIABLE ;
state: VARIABLE ;

%%
