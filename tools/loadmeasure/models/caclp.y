/* The exchange's clock (CACLP;). The link hands the reply on from the
   character before "TIME" of its title. */
/*@ version 1 */

%token TITLE "TIME"
%token HDATE "DATE"
%token HCLOCK "CLOCK"
%token KEND "END"
%token UNSIGNED

%%

printout: TITLE slf '\n' heads row KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

heads: HDATE HCLOCK '\n' ;
row: date time '\n' ;

date: UNSIGNED ;
time: UNSIGNED ;

%%
