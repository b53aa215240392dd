/* A test printout whose figures are symbolic words: one row of the volume
   figures for the parameter walk, then file location rows for the
   parameter-set walk. */
/*@ version 1 */

%token TITLE "NUMBERS"
%token HFIGURES "FIGURES"
%token HROWS "ROWS"
%token KEND "END"
%token SYMBOLIC

%%

printout: TITLE slf '\n' HFIGURES '\n' figures HROWS '\n' rows KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

figures: rev date totsize usedsize size '\n' ;
rows: %empty
    | rows row /*@ L */
    ;
row: file fclass spg vol node io '\n' ;

rev: SYMBOLIC ;
date: SYMBOLIC ;
totsize: SYMBOLIC ;
usedsize: SYMBOLIC ;
size: SYMBOLIC ;
file: SYMBOLIC ;
fclass: SYMBOLIC ;
spg: SYMBOLIC ;
vol: SYMBOLIC ;
node: SYMBOLIC ;
io: SYMBOLIC ;

%%
