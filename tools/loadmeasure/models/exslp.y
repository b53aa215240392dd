/* The SP links (EXSLP;): one row per link with its SPG and node. */
/*@ version 1 */

%token TITLE "SP LINK DATA"
%token HSPG "SPG"
%token HNODE "NODE"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: TITLE slf '\n' heads rows KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

heads: HSPG HNODE '\n' ;

rows: row
    | rows row /*@ L */
    ;
row: spg node '\n' ;

spg: UNSIGNED ;
node: VARIABLE ;

%%
