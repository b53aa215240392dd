/* One file's attributes (INFIP:FILE=f;): its type, file class, record
   length, block, size and expansion, then its subfiles, one a line. */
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
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: TITLE slf '\n' heads row subfiles KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

heads: HFILE HTYPE HFCLASS HRLENGTH HBLK HSIZE HEXP '\n' ;
row: file type fclass rlength blk size exp '\n' ;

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

%%
