/* The infinite sequential files (IOIFP;) as an NVT terminal prints them:
   two lines a file, the subfiles on the second. */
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

heads: HFILE HNSUB HMAXSIZE HMAXTIME HRELEASE '\n' HACTIVE HNEXT '\n' ;

rows: %empty
    | rows row /*@ L */
    ;
row: file nsub maxsize maxtime release '\n' activesub nextsub '\n' ;

file: VARIABLE ;
activesub: VARIABLE ;
nextsub: VARIABLE ;
nsub: UNSIGNED ;
maxsize: UNSIGNED ;
maxtime: UNSIGNED ;
release: VARIABLE ;

%%
