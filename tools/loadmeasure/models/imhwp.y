/* The SP hardware (IMHWP;): the I/O group's type, a name and a number
   ("RAVIX 11"). */
/*@ version 1 */

%token TITLE "SP HARDWARE DATA"
%token HIOG "IOG"
%token HTYPE "TYPE"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: TITLE slf '\n' heads row KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

heads: HIOG HTYPE '\n' ;

row: KIND NUMBER '\n' ;

KIND: VARIABLE ;
NUMBER: UNSIGNED ;

%%
