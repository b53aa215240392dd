/* The SP hardware (IMHWP;): the I/O group's type, its words as printed
   ("RAVIX 11"). */
/*@ version 1 */

%token TITLE "SP HARDWARE DATA"
%token HIOG "IOG"
%token HTYPE "TYPE"
%token KEND "END"
%token SENTENCERX

%%

printout: TITLE slf '\n' heads row KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

heads: HIOG HTYPE '\n' ;

row: ravixtype '\n' ;

ravixtype: SENTENCERX ;

%%
