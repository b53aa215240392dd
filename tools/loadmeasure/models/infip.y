/* One file's attributes (INFIP:FILE=f;): its type, file class, record
   length, block, size and expansion, for a keyed file its field counts and
   fields, one a line, then its subfiles, one a line. */
/*@ version 1 */

%token TITLE "FILE ATTRIBUTES"
%token HFILE "FILE"
%token HTYPE "TYPE"
%token HFCLASS "FCLASS"
%token HRLENGTH "RLENGTH"
%token HBLK "BLK"
%token HSIZE "SIZE"
%token HEXP "EXP"
%token HSUBFILES "SUBFILES"
%token HNFIELDS "NFIELDS"
%token HNKEYS "NKEYS"
%token HNUSERS "NUSERS"
%token HFIELD "FIELD"
%token HFTYPE "FTYPE"
%token HFSTART "FSTART"
%token HFLENGTH "FLENGTH"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: TITLE slf '\n' heads row fields subfiles KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

heads: HFILE HTYPE HFCLASS HRLENGTH HBLK HSIZE HEXP '\n' ;
row: file type fclass rlength blk size exp '\n' ;

fields: %empty
      | HNFIELDS HNKEYS HNUSERS '\n' nfields nkeys nusers '\n' HFIELD HFTYPE HFSTART HFLENGTH '\n' defs
      ;
defs: %empty
    | defs def /*@ L */
    ;
def: field ftype fstart flength '\n' ;

subfiles: HSUBFILES '\n' subs ;
subs: %empty
    | subs sub /*@ L */
    ;
sub: subfile '\n' ;

file: VARIABLE ;
type: VARIABLE ;
fclass: VARIABLE ;
rlength: UNSIGNED ;
blk: UNSIGNED ;
size: UNSIGNED ;
exp: UNSIGNED ;
subfile: VARIABLE ;
nfields: UNSIGNED ;
nkeys: UNSIGNED ;
nusers: UNSIGNED ;
field: UNSIGNED ;
ftype: VARIABLE ;
fstart: UNSIGNED ;
flength: UNSIGNED ;

%%
