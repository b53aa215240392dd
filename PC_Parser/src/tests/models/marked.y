/* A report whose end is seen only through the end marker: a title line,
   then NAME = VALUE pairs, then the marker. Values may hold the "$" and
   "@" that stand for double quotes and backslashes. */
/*@ version 1 */

%token KLAST "#@$_LAST_$%&"
%token EQ "="
%token DOLLAR "$"
%token AT "@"
%token UNSIGNED VARIABLE

%%

printout: slf TITLE '\n' pairs KLAST '\n' ;
slf: %empty /*@ SLF */ ;
TITLE: VARIABLE ;
pairs: pair
     | pairs pair /*@ L */
     ;
pair: NAME EQ VALUE '\n' ;
NAME: VARIABLE ;
VALUE: part
     | VALUE part /*@ L */
     ;
part: VARIABLE
    | UNSIGNED
    | DOLLAR
    | AT
    ;

%%
