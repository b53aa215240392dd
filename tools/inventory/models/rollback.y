/* A database transaction the exchange rolled back: its identity and the
   reason. */
/*@ version 1 */

%token TITLE "DATABASE TRANSACTION ROLLED BACK"
%token HTRID "TRID"
%token HREASON "REASON"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: lead TITLE slf '\n' heads row KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;
/* The page header and whatever else comes before the title. */
lead: %empty
    | lead VARIABLE
    | lead UNSIGNED
    ;

heads: HTRID HREASON '\n' ;
row: trid reason '\n' ;

trid: UNSIGNED ;
reason: VARIABLE ;

%%
