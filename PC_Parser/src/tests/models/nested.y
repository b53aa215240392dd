/* Routing data: per destination a route of hops ("1-2&3-4"), a link that
   is a number or a name, and a nested list of codes ("(A,B,(C,D))"). */
/*@ version 1 */

%token TITLE "ROUTING DATA"
%token KDEST "DEST"
%token KROUTE "ROUTE"
%token KLINK "LINK"
%token KCODES "CODES"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: TITLE dests KEND ;
dests: dest
     | dests dest /*@ L */
     ;
dest: KDEST '=' DEST
      KROUTE '=' ROUTE
      KLINK '=' LINKNOALINKIDAEITHER
      KCODES '=' CODES ;

DEST: UNSIGNED ;

ROUTE: hop
     | ROUTE morehop /*@ L */
     ;
morehop: '&' hop ;
hop: UNSIGNED '-' UNSIGNED ;

LINKNOALINKIDAEITHER: LINKNO
                    | LINKID
                    ;
LINKNO: UNSIGNED ;
LINKID: VARIABLE ;

CODES: '(' elems ')' ;
elems: CODE
     | group
     | elems moreelem /*@ L */
     ;
moreelem: ',' CODE
        | ',' group
        ;
group: '(' elems ')' ;
CODE: VARIABLE ;

%%
