/* The alphanumerical file devices (IOAFP:IO1=ALL;): each device with the
   file it holds and the file's date and time. */
/*@ version 1 */

%token TITLE "IO ALPHANUMERICAL FILE DEVICE DATA"
%token HIO "IO"
%token HFILE "FILE"
%token HDATE "DATE"
%token HTIME "TIME"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: TITLE slf '\n' heads rows KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

heads: HIO HFILE HDATE HTIME '\n' ;

rows: %empty
    | rows row /*@ L */
    ;
row: io file date time '\n' ;

io: VARIABLE ;
file: VARIABLE ;
date: UNSIGNED ;
time: UNSIGNED ;

%%
