/* The medium in a node's drive (INMEP:NODE=,IO=;, a spontaneous result): its state and geometry, then the volumes on it. */
/*@ version 1 */

%token TITLE "MEDIA ATTRIBUTES"
%token HSTATUS "STATUS"
%token HSECTS "SECTS"
%token HSTRACK "STRACK"
%token HTRACKS "TRACKS"
%token HHEADS "HEADS"
%token HTOTSIZE "TOTSIZE"
%token HALLOCSIZE "ALLOCSIZE"
%token HSUBUNITS "SUBUNITS"
%token HSIZE "SIZE"
%token HVOLUME "VOLUME"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: TITLE slf '\n' columns figures volumeList KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

columns: HSTATUS HSECTS HSTRACK HTRACKS HHEADS HTOTSIZE HALLOCSIZE HSUBUNITS HSIZE '\n' ;
figures: status sects strack tracks heads totsize allocsize subunits size '\n' ;

volumeList: %empty
          | HVOLUME '\n' volumes
          ;
volumes: %empty
       | volumes volumeRow /*@ L */
       ;
volumeRow: volume '\n' ;

status: VARIABLE ;
sects: UNSIGNED ;
strack: UNSIGNED ;
tracks: UNSIGNED ;
heads: UNSIGNED ;
totsize: UNSIGNED ;
allocsize: UNSIGNED ;
subunits: UNSIGNED ;
size: UNSIGNED ;
volume: VARIABLE ;

%%
