/* The node pairs of an SPG (IMCSP; in its IMMCT sub-mode): the SPG, then
   each pair with its executive and standby sides and the hard disk's
   state, and a result error when the exchange prints one. */
/*@ version 1 */

%token TITLE "NODE CONFIGURATION STATUS"
%token HSPG "SPG"
%token HNPAIR "NPAIR"
%token HNODEEX "NODEEX"
%token HCMEX "CMEX"
%token HSTATUSEX "STATUSEX"
%token HSTATEEX "STATEEX"
%token HNODESB "NODESB"
%token HCMSB "CMSB"
%token HSTATUSSB "STATUSSB"
%token HSTATESB "STATESB"
%token HHDSTATE "HDSTATE"
%token HRESULT "RESULT"
%token HERROR "ERROR"
%token KEND "END"
%token UNSIGNED VARIABLE

%%

printout: TITLE slf '\n' group columns rows fault KEND nml ;
slf: %empty /*@ SLF */ ;
nml: %empty /*@ NML */ ;

group: HSPG spg '\n' ;
columns: HNPAIR HNODEEX HCMEX HSTATUSEX HSTATEEX HNODESB HCMSB HSTATUSSB HSTATESB HHDSTATE '\n' ;

rows: %empty
    | rows row /*@ L */
    ;
row: npair nodeex cmex statusex stateex nodesb cmsb statussb statesb hdstate '\n' ;
fault: %empty
     | HRESULT HERROR resulterror '\n'
     ;

spg: UNSIGNED ;
npair: UNSIGNED ;
nodeex: VARIABLE ;
cmex: UNSIGNED ;
statusex: VARIABLE ;
stateex: VARIABLE ;
nodesb: VARIABLE ;
cmsb: UNSIGNED ;
statussb: VARIABLE ;
statesb: VARIABLE ;
hdstate: VARIABLE ;
resulterror: VARIABLE ;

%%
