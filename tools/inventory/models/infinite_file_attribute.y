/* The infinite sequential files (IOIFP;) as the inventory program reads
   them: per file its active subfile, next subfile (either may be empty)
   and number of subfiles, the subfiles written as numbers. */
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

printout: lead TITLE slf '\n' heads rows KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;
/* The page header and whatever else comes before the title. */
lead: %empty
    | lead VARIABLE
    | lead UNSIGNED
    ;

heads: HFILE HACTIVE HNEXT HNSUB HMAXSIZE HMAXTIME HRELEASE '\n' ;

rows: %empty
    | rows row /*@ L */
    ;
row: file activesub nextsub nsub maxsize maxtime release '\n' ;

file: VARIABLE ;
activesub: UNSIGNED ;
nextsub: UNSIGNED ;
nsub: UNSIGNED ;
maxsize: UNSIGNED ;
maxtime: UNSIGNED ;
release: VARIABLE ;

%%
