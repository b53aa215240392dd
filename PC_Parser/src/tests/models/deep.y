/* A right-recursive run of "a" characters: every reduction waits for the
   end of the printout, so the parse stack grows with the printout and no
   state is reduced without a lookahead. */
/*@ version 1 */

%%

printout: items ;
items: 'a' items
     | %empty
     ;

%%
