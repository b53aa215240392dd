/* The infinite sequential files (IOIFP;) as an AT terminal prints them:
   one line a file. */
/*@ version 1 */

%token TITLE "FILE ATTRIBUTE INFINITE SEQUENTIAL FILE"
%token HFILE "FILE"
%token HACTIVE "ACTIVESUB"
%token HNEXT "NEXTSUB"
%token HNSUB "NSUB"
%token HMAXSIZE "MAXSIZE"
%token HMAXTIME "MAXTIME"
%token HRELEASE "RELEASE"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: TITLE slf '\n' heads rows KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

heads: HFILE HACTIVE HNEXT HNSUB HMAXSIZE HMAXTIME HRELEASE '\n' ;

rows: %empty
    | rows row /*@ L */
    ;
row: file activesub nextsub nsub maxsize maxtime release '\n' ;

file: VARIABLE ;
activesub: VARIABLE ;
nextsub: VARIABLE ;
nsub: UNSIGNED ;
maxsize: UNSIGNED ;
maxtime: UNSIGNED ;
release: VARIABLE ;

%%
