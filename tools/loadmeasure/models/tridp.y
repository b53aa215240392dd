/* The traffic recording identity (TRIDP;): the measurement program and
   what it records, in words ("CP LOAD"); none when no program records. */
/*@ version 1 */

%token TITLE "TRAFFIC RECORDING IDENTITY"
%token HMP "MP"
%token HCONTENTS "CONTENTS"
%token KEND "END"
%token UNSIGNED SENTENCERX

%%

printout: TITLE slf '\n' heads rows KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

heads: HMP HCONTENTS '\n' ;

rows: %empty
    | rows row /*@ L */
    ;
row: mp Contents '\n' ;

mp: UNSIGNED ;
Contents: SENTENCERX ;

%%
