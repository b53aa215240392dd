/* A database transaction event (the start or end of a transaction): its
   identity and what was done. */
/*@ version 1 */

%token TITLE "DATABASE TRANSACTION EVENT"
%token HTRID "TRID"
%token HACTION "ACTION"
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

heads: HTRID HACTION '\n' ;
row: trid action '\n' ;

trid: UNSIGNED ;
action: VARIABLE ;

%%
