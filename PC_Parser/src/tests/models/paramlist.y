/* Subscriber data: blocks of "KEYWORD  = value" lines. DEV may be left
   out of a block; NAME is free text (one word or a sentence). */
/*@ version 1 */

%token TITLE "SUBSCRIBER DATA"
%token KSNT "SNT"
%token KEQUIP "EQUIP"
%token KDEV "DEV"
%token KSTATE "STATE"
%token KNAME "NAME"
%token KMASK "MASK"
%token KEND "END"
%token UNSIGNED VARIABLE HEX_4 SENTENCERX

%%

printout: TITLE blocks KEND ;
blocks: block
      | blocks block /*@ L */
      ;
block: snt equip DEVAOpt state name mask ;

snt: KSNT '=' SNT ;
SNT: UNSIGNED ;

equip: KEQUIP '=' EQUIP ;
EQUIP: UNSIGNED '-' UNSIGNED '-' UNSIGNED ;

DEVAOpt: dev
       | nothing
       ;
dev: KDEV '=' DEV ;
DEV: UNSIGNED ;

state: KSTATE '=' STATE ;
STATE: VARIABLE
     | '-'
     ;

name: KNAME '=' NAME ;
NAME: SENTENCERX
    | VARIABLE
    ;

mask: KMASK '=' MASK ;
MASK: HEX_4 ;

nothing: %empty ;

%%
