// What the stand-ins of later windows saw.
#pragma once

extern int StandInMsgWinLoads;
