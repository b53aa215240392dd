/* The nodes of an SPG (IMCSP; in its sub-mode): each node with its state and the state's reason. */
/*@ version 1 */

%token TITLE "NODE CONFIGURATION STATUS"
%token HNODE "NODE"
%token HSTATE "STATE"
%token HREASON "REASON"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: TITLE slf '\n' heads rows KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

heads: HNODE HSTATE HREASON '\n' ;

rows: %empty
    | rows row /*@ L */
    ;
row: node state reason '\n' ;

node: VARIABLE ;
state: VARIABLE ;
reason: VARIABLE ;

%%
