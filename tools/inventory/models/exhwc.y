/* The result list of the hardware collection (EXHWC;, after the release):
   one result for each of its three parts. */
/*@ version 1 */

%token TITLE "HARDWARE LIST RESULT"
%token HPART "PART"
%token HRESULT "RESULT"
%token HMAG "MAGAZINES"
%token HBOARD "BOARDS"
%token HCAB "CABINETS"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: lead TITLE slf '\n' heads first second third KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;
/* The page header and whatever else comes before the title. */
lead: %empty
    | lead VARIABLE
    | lead UNSIGNED
    ;

heads: HPART HRESULT '\n' ;
first: HMAG result1 '\n' ;
second: HBOARD result2 '\n' ;
third: HCAB result3 '\n' ;

result1: VARIABLE ;
result2: VARIABLE ;
result3: VARIABLE ;

%%
