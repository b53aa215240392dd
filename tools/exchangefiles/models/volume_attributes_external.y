/* The volume loaded in a node's drive (INVEP:NODE=,IO=;): its name, format, revision, date, sizes, limit, node and device. */
/*@ version 1 */

%token TITLE "VOLUME ATTRIBUTES EXTERNAL"
%token HVOLUME "VOLUME"
%token HFORMAT "FORMAT"
%token HREV "REV"
%token HDATE "DATE"
%token HTOTSIZE "TOTSIZE"
%token HUSEDSIZE "USEDSIZE"
%token HLIMIT "LIMIT"
%token HNODE "NODE"
%token HIO "IO"
%token HSIZE "SIZE"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: TITLE slf '\n' columns rows KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

columns: HVOLUME HFORMAT HREV HDATE HTOTSIZE HUSEDSIZE HLIMIT HNODE HIO HSIZE '\n' ;

rows: %empty
    | rows row /*@ L */
    ;
row: volume format rev date totsize usedsize limit node io size '\n' ;

volume: VARIABLE ;
format: VARIABLE ;
rev: UNSIGNED ;
date: UNSIGNED ;
totsize: UNSIGNED ;
usedsize: UNSIGNED ;
limit: VARIABLE ;
node: VARIABLE ;
io: VARIABLE ;
size: UNSIGNED ;

%%
