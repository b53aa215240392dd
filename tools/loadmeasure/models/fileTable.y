/* The file table of an SPG (INFIP;): a title, a column heading and one row
   per file, whose device is left out when no device holds the file. Line
   feeds count from the title on. */
/*@ version 1 */

%token TITLE "FILE TABLE"
%token HFILE "FILE"
%token HCLS "CLASS"
%token HSPG "SPG"
%token HVOL "VOLUME"
%token HNODE "NODE"
%token HDEV "DEVICE"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: TITLE slf '\n' heads rows KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

heads: HFILE HCLS HSPG HVOL HNODE HDEV '\n' ;

rows: %empty
    | rows row /*@ L */
    ;
row: file fclass spg vol node ioAOpt '\n' ;
ioAOpt: io
      | nothing
      ;
nothing: %empty ;

file: VARIABLE ;
fclass: VARIABLE ;
spg: UNSIGNED ;
vol: VARIABLE ;
node: VARIABLE ;
io: VARIABLE ;

%%
