// The game's 328 texts in the six languages of the demo data set, and the
// texts of the demo levels' signs. Every text a caller formats carries exactly
// the conversions that caller passes, in the same order in every language:
// numbers as %d, names and words as %s.
#include "tools/demo/texts_table.h"

#include "tools/demo/anims_art.h"

namespace {
// Same as the English text.
constexpr const char* N = nullptr;
} // namespace

const DemoText kDemoTexts[] = {
    // --- Menus of the front end ---
    // not read by the game: the game's name
    {0, {"Pell Hobblefoot 2", N, N, N, N, N}},
    // not read by the game
    {1, {"Menu", "Menü", "Menu", "Menú", "Menu", "Menu"}},
    // pause menu item 0
    {2, {"New Game", "Neues Spiel", "Nieuw spel", "Nueva partida", "Nouvelle partie", "Nuova partita"}},
    // pause menu item 1; title of the load screen
    {3, {"Load Game", "Spiel laden", "Spel laden", "Cargar partida", "Charger une partie", "Carica partita"}},
    // pause menu item 2; title of the save screen
    {4, {"Save Game", "Spiel speichern", "Spel opslaan", "Guardar partida", "Sauver la partie", "Salva partita"}},
    // pause menu item 3
    {5, {"Setup", "Einstellungen", "Instellingen", "Opciones", "Options", "Opzioni"}},
    // pause menu item 4: abandon the running game
    {6,
     {"Quit Game", "Spiel abbrechen", "Spel afbreken", "Abandonar partida", "Abandonner la partie",
      "Abbandona partita"}},
    // main menu item 0
    {7, {"New Game", "Neues Spiel", "Nieuw spel", "Nueva partida", "Nouvelle partie", "Nuova partita"}},
    // main menu item 1
    {8, {"Load Game", "Spiel laden", "Spel laden", "Cargar partida", "Charger une partie", "Carica partita"}},
    // not read by the game
    {9, {"Continue", "Weiter", "Verder", "Continuar", "Continuer", "Continua"}},
    // main menu item 3
    {10, {"Setup", "Einstellungen", "Instellingen", "Opciones", "Options", "Opzioni"}},
    // main menu item 4: leave the program
    {11, {"Quit", "Beenden", "Afsluiten", "Salir", "Quitter", "Esci"}},
    // main menu item 2
    {12, {"High Scores", "Bestenliste", "Topscores", "Récords", "Meilleurs scores", "Classifica"}},
    // main menu title
    {13, {"Main Menu", "Hauptmenü", "Hoofdmenu", "Menú principal", "Menu principal", "Menu principale"}},
    // not read by the game
    {14, {"Version", "Version", "Versie", "Versión", "Version", "Versione"}},
    // title screen prompt
    {15,
     {"Press fire to start", "Feuer drücken zum Starten", "Druk op vuur om te beginnen",
      "Pulsa disparo para empezar", "Appuyez sur tir pour commencer", "Premi fuoco per iniziare"}},
    // not read by the game
    {16, {"Episodes", "Episoden", "Episodes", "Episodios", "Épisodes", "Episodi"}},
    // not read by the game
    {17, {"Credits", "Mitwirkende", "Makers", "Créditos", "Crédits", "Riconoscimenti"}},
    // not read by the game
    {18, {"Demo", N, N, N, N, N}},
    // player set-up: the set-up is complete
    {19, {"Done", "Fertig", "Klaar", "Listo", "Terminé", "Fatto"}},
    // player panel title while the name is typed
    {20,
     {"Type your Name", "Name eingeben", "Typ je naam", "Escribe tu nombre", "Tapez votre nom",
      "Scrivi il tuo nome"}},
    // player set-up title
    {21,
     {"Player Setup", "Spieler einrichten", "Spelers instellen", "Configurar jugadores", "Réglage des joueurs",
      "Impostazione giocatori"}},
    // player set-up: why Done was refused, the player without a name
    {22,
     {"Player %d needs a name", "Spieler %d braucht einen Namen", "Speler %d heeft een naam nodig",
      "El jugador %d necesita un nombre", "Le joueur %d doit avoir un nom", "Il giocatore %d deve avere un nome"}},
    // player set-up title on the team and done rows
    {23,
     {"Ready to play", "Bereit zum Spielen", "Klaar om te spelen", "Listos para jugar", "Prêts à jouer",
      "Pronti a giocare"}},
    // player panel: name label; host settings: after the server label
    {24, {"Name", "Name", "Naam", "Nombre", "Nom", "Nome"}},
    // player panel: character label
    {25, {"Hero", "Held", "Held", "Héroe", "Héros", "Eroe"}},
    // not read by the game
    {26, {"Team", "Team", "Team", "Equipo", "Équipe", "Squadra"}},
    // player count screen: the count chosen
    {27, {"Players: %d", "Spieler: %d", "Spelers: %d", "Jugadores: %d", "Joueurs : %d", "Giocatori: %d"}},
    // new game: title of the players screen
    {28, {"New Game", "Neues Spiel", "Nieuw spel", "Nueva partida", "Nouvelle partie", "Nuova partita"}},
    // new game: one player
    {29, {"One Player", "Ein Spieler", "Eén speler", "Un jugador", "Un joueur", "Un giocatore"}},
    // new game: several players
    {30,
     {"Several Players", "Mehrere Spieler", "Meerdere spelers", "Varios jugadores", "Plusieurs joueurs",
      "Più giocatori"}},
    // new game: title of the connection screen
    {31, {"Connection", "Verbindung", "Verbinding", "Conexión", "Connexion", "Connessione"}},
    // connection: split screen on one machine
    {32,
     {"This Computer", "Dieser Computer", "Deze computer", "Este ordenador", "Cet ordinateur", "Questo computer"}},
    // connection: TCP/IP with list servers
    {33, {"TCP/IP Internet", N, N, N, N, N}},
    // connection: IPX
    {34, {"IPX Network", "IPX-Netzwerk", "IPX-netwerk", "Red IPX", "Réseau IPX", "Rete IPX"}},
    // not read by the game
    {35, {"Network", "Netzwerk", "Netwerk", "Red", "Réseau", "Rete"}},
    // game mode screen title; host settings label
    {36, {"Game Mode", "Spielart", "Spelsoort", "Modo de juego", "Mode de jeu", "Modalità"}},
    // game mode 1
    {37, {"Cooperative", "Kooperativ", "Samen spelen", "Cooperativo", "Coopératif", "Cooperativo"}},
    // game mode 2
    {38, {"Battle", "Kampf", "Gevecht", "Batalla", "Combat", "Battaglia"}},
    // game mode 3
    {39, {"Race", "Rennen", "Race", "Carrera", "Course", "Gara"}},
    // game mode 4
    {40,
     {"Treasure Hunt", "Schatzsuche", "Schattenjacht", "Caza del tesoro", "Chasse au trésor", "Caccia al tesoro"}},
    // battle target screen title
    {41, {"Target", "Ziel", "Doel", "Objetivo", "Objectif", "Obiettivo"}},
    // battle target count label
    {42,
     {"Kills to win", "Punkte zum Sieg", "Punten om te winnen", "Puntos para ganar", "Points pour gagner",
      "Punti per vincere"}},
    // go on, keep the changes, leave a page: shared by many screens
    {43, {"OK", N, N, N, N, N}},
    // episode screen title
    {44,
     {"Choose an Episode", "Episode wählen", "Kies een episode", "Elige un episodio", "Choisissez un épisode",
      "Scegli un episodio"}},
    // not read by the game
    {45, {"Episode", "Episode", "Episode", "Episodio", "Épisode", "Episodio"}},
    // difficulty screen title
    {46, {"Difficulty", "Schwierigkeit", "Moeilijkheid", "Dificultad", "Difficulté", "Difficoltà"}},
    // difficulty 0
    {47, {"Easy", "Leicht", "Makkelijk", "Fácil", "Facile", "Facile"}},
    // difficulty 1
    {48, {"Medium", "Mittel", "Gemiddeld", "Normal", "Moyen", "Medio"}},
    // difficulty 2
    {49, {"Hard", "Schwer", "Moeilijk", "Difícil", "Difficile", "Difficile"}},
    // character screen title; player panel title on the hero row
    {50,
     {"Choose your Hero", "Wähle deinen Helden", "Kies je held", "Elige tu héroe", "Choisissez votre héros",
      "Scegli il tuo eroe"}},

    // --- Level end and round over ---
    // level-end tally title
    {51, {"Gem Bonus", "Edelsteinbonus", "Edelsteenbonus", "Bonus de gemas", "Bonus de gemmes", "Bonus gemme"}},
    // level-end tally total label
    {52, {"Total", "Gesamt", "Totaal", "Total", "Total", "Totale"}},
    // race lap table: a lap not run
    {53, {"--:--:--", N, N, N, N, N}},
    // round over: winner without a name
    {54, {"You win!", "Du gewinnst!", "Je wint!", "¡Has ganado!", "Vous gagnez !", "Hai vinto!"}},
    // round over: loser without a name
    {55, {"You lose!", "Du verlierst!", "Je verliest!", "¡Has perdido!", "Vous perdez !", "Hai perso!"}},
    // round over: winner (the player's name)
    {56, {"%s wins!", "%s gewinnt!", "%s wint!", "¡%s gana!", "%s gagne !", "%s vince!"}},
    // round over: loser (the player's name)
    {57, {"%s loses!", "%s verliert!", "%s verliest!", "¡%s pierde!", "%s perd !", "%s perde!"}},
    // bottom line while the level end waits for a key
    {58,
     {"Press fire to continue", "Feuer drücken zum Weitermachen", "Druk op vuur om verder te gaan",
      "Pulsa disparo para seguir", "Appuyez sur tir pour continuer", "Premi fuoco per continuare"}},
    // not read by the game
    {59,
     {"Level complete", "Level geschafft", "Level voltooid", "Nivel superado", "Niveau terminé",
      "Livello completato"}},
    // not read by the game
    {60, {"Game Over", N, N, N, N, N}},

    // --- Setup menu ---
    // setup: title
    {61, {"Setup", "Einstellungen", "Instellingen", "Opciones", "Options", "Opzioni"}},
    // setup: subtitle
    {62, {"Options", "Optionen", "Opties", "Ajustes", "Réglages", "Impostazioni"}},
    // setup: controls page
    {63, {"Controls", "Steuerung", "Besturing", "Controles", "Commandes", "Comandi"}},
    // setup: video page
    {64, {"Video", "Grafik", "Beeld", "Vídeo", "Vidéo", "Video"}},
    // setup: sound page
    {65, {"Sound", "Ton", "Geluid", "Sonido", "Son", "Audio"}},
    // controls page subtitle
    {66, {"Controls", "Steuerung", "Besturing", "Controles", "Commandes", "Comandi"}},
    // controls page title on the binding set row
    {67,
     {"Choose a Set", "Belegung wählen", "Kies een set", "Elige un grupo", "Choisissez un jeu",
      "Scegli un gruppo"}},
    // controls page title; language page title
    {68, {"Select", "Auswählen", "Kiezen", "Seleccionar", "Sélection", "Seleziona"}},
    // controls page title while a binding is captured
    {69,
     {"Press a Key", "Taste drücken", "Druk op een toets", "Pulsa una tecla", "Appuyez sur une touche",
      "Premi un tasto"}},
    // player set-up: why Done was refused, the player's joystick is missing
    {70,
     {"This joystick is not plugged in", "Dieser Joystick ist nicht angeschlossen", "Deze joystick is niet aangesloten",
      "Este joystick no está conectado", "Ce joystick n'est pas branché", "Questo joystick non è collegato"}},
    // player set-up: why Done was refused, another player on the same controls
    {71,
     {"Same controls as Player %d", "Gleiche Steuerung wie Spieler %d", "Zelfde besturing als speler %d",
      "Mismos controles que el jugador %d", "Mêmes commandes que le joueur %d", "Stessi comandi del giocatore %d"}},
    // action 0
    {72, {"Up", "Hoch", "Omhoog", "Arriba", "Haut", "Su"}},
    // action 1
    {73, {"Down", "Runter", "Omlaag", "Abajo", "Bas", "Giù"}},
    // action 2
    {74, {"Left", "Links", "Links", "Izquierda", "Gauche", "Sinistra"}},
    // action 3
    {75, {"Right", "Rechts", "Rechts", "Derecha", "Droite", "Destra"}},
    // action 4
    {76, {"Fire", "Feuer", "Vuur", "Disparo", "Tir", "Fuoco"}},
    // action 5
    {77, {"Next Weapon", "Nächste Waffe", "Volgend wapen", "Siguiente arma", "Arme suivante", "Arma successiva"}},
    // action 6
    {78, {"Jump", "Springen", "Springen", "Saltar", "Sauter", "Salta"}},
    // action 7
    {79, {"Run", "Rennen", "Rennen", "Correr", "Courir", "Corri"}},
    // between the two bindings of an action
    {80, {" or ", " oder ", " of ", " o ", " ou ", " o "}},
    // binding set / input device 0
    {81, {"Keyboard 1", "Tastatur 1", "Toetsenbord 1", "Teclado 1", "Clavier 1", "Tastiera 1"}},
    // binding set / input device 1
    {82, {"Keyboard 2", "Tastatur 2", "Toetsenbord 2", "Teclado 2", "Clavier 2", "Tastiera 2"}},
    // binding set / input device 2
    {83, {"Joystick 1", N, N, N, "Manette 1", N}},
    // binding set / input device 3
    {84, {"Joystick 2", N, N, N, "Manette 2", N}},
    // binding set / input device 4
    {85, {"Joystick 3", N, N, N, "Manette 3", N}},
    // binding set / input device 5
    {86, {"Joystick 4", N, N, N, "Manette 4", N}},
    // loading screen, above the level title
    {87, {"Loading", "Lade", "Laden", "Cargando", "Chargement", "Caricamento"}},
    // video page title and subtitle
    {88, {"Video", "Grafik", "Beeld", "Vídeo", "Vidéo", "Video"}},
    // video page: the mode list
    {89,
     {"Screen Mode", "Bildschirmmodus", "Schermmodus", "Modo de pantalla", "Mode d'affichage", "Modalità video"}},
    // detail options: low detail switch
    {90, {"Detail", "Details", "Detail", "Detalle", "Détails", "Dettaglio"}},
    // low detail on; lowest mixing rate
    {91, {"Low", "Niedrig", "Laag", "Bajo", "Bas", "Basso"}},
    // middle mixing rate
    {92, {"Medium", "Mittel", "Middel", "Medio", "Moyen", "Medio"}},
    // low detail off; highest mixing rate
    {93, {"High", "Hoch", "Hoog", "Alto", "Haut", "Alto"}},
    // sound page title and subtitle
    {94, {"Sound", "Ton", "Geluid", "Sonido", "Son", "Audio"}},
    // sound page row 0
    {95,
     {"Effects Volume", "Effektlautstärke", "Effectvolume", "Volumen de efectos", "Volume des effets",
      "Volume effetti"}},
    // sound page row 1
    {96,
     {"Music Volume", "Musiklautstärke", "Muziekvolume", "Volumen de música", "Volume de la musique",
      "Volume musica"}},
    // sound and video pages: the options sub-page
    {97, {"More Options", "Weitere Optionen", "Meer opties", "Más opciones", "Plus d'options", "Altre opzioni"}},
    // sound page: leave
    {98, {"Back", "Zurück", "Terug", "Volver", "Retour", "Indietro"}},
    // sound pages title while a value row is selected
    {99, {"Adjust", "Einstellen", "Aanpassen", "Ajustar", "Réglage", "Regola"}},
    // sound options: output driver
    {100, {"Output", "Ausgabe", "Uitvoer", "Salida", "Sortie", "Uscita"}},
    // sound options: mixing rate
    {101,
     {"Mixing Rate", "Mischrate", "Mengfrequentie", "Frecuencia de mezcla", "Fréquence de mixage",
      "Frequenza di mixaggio"}},
    // sound options: 8 or 16 bit
    {102, {"Sample Size", "Auflösung", "Resolutie", "Resolución", "Résolution", "Risoluzione"}},
    // sound options: the further mixing option
    {103, {"Interpolation", "Interpolation", "Interpolatie", "Interpolación", "Interpolation", "Interpolazione"}},
    // sound options: leave
    {104, {"Back", "Zurück", "Terug", "Volver", "Retour", "Indietro"}},
    // a switch that is on
    {105, {"On", "An", "Aan", "Sí", "Oui", "Sì"}},
    // a switch that is off; a silent volume
    {106, {"Off", "Aus", "Uit", "No", "Non", "No"}},
    // volume bar: its low end
    {107, {"Min", N, N, N, N, N}},
    // volume bar: its high end
    {108, {"Max", N, N, N, N, N}},
    // the pause text in play
    {109, {"Paused", "Pause", "Pauze", "Pausa", "Pause", "Pausa"}},

    // --- In play ---
    // confirmation prompt question
    {110,
     {"Are you sure?", "Bist du sicher?", "Weet je het zeker?", "¿Estás seguro?", "Êtes-vous sûr ?",
      "Sei sicuro?"}},
    // confirmation prompt: the confirming answer
    {111, {"Yes", "Ja", "Ja", "Sí", "Oui", "Sì"}},
    // confirmation prompt: the other answer
    {112, {"No", "Nein", "Nee", "No", "Non", "No"}},
    // level-start greeting
    {113, {"Let's go!", "Los geht's!", "Daar gaan we!", "¡Vamos allá!", "C'est parti !", "Si parte!"}},
    // level-start greeting; race start text
    {114, {"Get ready!", "Mach dich bereit!", "Maak je klaar!", "¡Prepárate!", "Préparez-vous !", "Preparati!"}},
    // level-start greeting
    {115, {"Here we go!", "Auf geht's!", "Hier gaan we!", "¡Allá vamos!", "En avant !", "Andiamo!"}},
    // level-start greeting
    {116, {"Go for it!", "Gib alles!", "Zet hem op!", "¡A por ello!", "Foncez !", "Forza!"}},
    // level-start greeting
    {117, {"Good luck!", "Viel Glück!", "Veel succes!", "¡Buena suerte!", "Bonne chance !", "Buona fortuna!"}},
    // level-start greeting
    {118, {"Have fun!", "Viel Spaß!", "Veel plezier!", "¡Diviértete!", "Amusez-vous bien !", "Divertiti!"}},
    // shown while a dead player waits to respawn
    {119, {"Ouch!", "Autsch!", "Au!", "¡Ay!", "Aïe !", "Ahi!"}},
    // respawn wait
    {120, {"That hurt!", "Das tat weh!", "Dat deed pijn!", "¡Eso dolió!", "Ça fait mal !", "Che male!"}},
    // respawn wait
    {121, {"Oops!", "Hoppla!", "Oeps!", "¡Uy!", "Oups !", "Ops!"}},
    // respawn wait
    {122, {"Not again!", "Nicht schon wieder!", "Niet weer!", "¡Otra vez no!", "Pas encore !", "Non di nuovo!"}},
    // respawn wait
    {123, {"Try again!", "Nochmal!", "Probeer het opnieuw!", "¡Inténtalo otra vez!", "Réessayez !", "Riprova!"}},
    // respawn wait
    {124,
     {"Watch your step!", "Pass besser auf!", "Kijk uit waar je loopt!", "¡Mira dónde pisas!",
      "Attention où vous marchez !", "Attento a dove metti i piedi!"}},
    // respawn wait
    {125,
     {"Down but not out!", "Am Boden, aber nicht besiegt!", "Gevallen, maar niet verslagen!",
      "¡Caído, pero no vencido!", "À terre, mais pas vaincu !", "A terra, ma non sconfitto!"}},
    // respawn wait
    {126,
     {"Back in a moment!", "Gleich geht's weiter!", "Zo weer terug!", "¡Enseguida vuelves!",
      "Retour dans un instant !", "Torni subito!"}},
    // battle HUD: kills and the target
    {127, {"Kills %d/%d", "Siege %d/%d", "Punten %d/%d", "Puntos %d/%d", "Points %d/%d", "Punti %d/%d"}},
    // treasure hunt HUD: enough gems
    {128,
     {"Go to the exit!", "Ab zum Ausgang!", "Naar de uitgang!", "¡Ve a la salida!", "Allez à la sortie !",
      "Vai all'uscita!"}},
    // coin counter label: coins still missing for a coin warp
    {129, {"Need", "Noch", "Nog", "Faltan", "Encore", "Mancano"}},
    // extra life message
    {130, {"Extra life!", "Extraleben!", "Extra leven!", "¡Vida extra!", "Vie en plus !", "Vita extra!"}},
    // race HUD: the lap being run
    {131, {"Lap %d/5", "Runde %d/5", "Ronde %d/5", "Vuelta %d/5", "Tour %d/5", "Giro %d/5"}},
    // help screen title
    {132, {"Help", "Hilfe", "Help", "Ayuda", "Aide", "Aiuto"}},
    // controls page: discard the changes; load/save screen: leave
    {133, {"Cancel", "Abbrechen", "Annuleren", "Cancelar", "Annuler", "Annulla"}},
    // fast fire pickup message
    {134, {"Fast fire!", "Schnellfeuer!", "Snelvuur!", "¡Disparo rápido!", "Tir rapide !", "Fuoco rapido!"}},
    // episode screen: a locked episode
    {135,
     {"Finish the previous episode first", "Erst die vorige Episode schaffen", "Voltooi eerst de vorige episode",
      "Termina antes el episodio anterior", "Terminez d'abord l'épisode précédent",
      "Finisci prima l'episodio precedente"}},
    // episode intro: sliding note
    {136,
     {"Press any key to start", "Taste drücken zum Starten", "Druk op een toets om te beginnen",
      "Pulsa una tecla para empezar", "Appuyez sur une touche pour commencer", "Premi un tasto per iniziare"}},
    // episode intro title; label of a completed episode
    {137,
     {"Episode complete!", "Episode geschafft!", "Episode voltooid!", "¡Episodio superado!", "Épisode terminé !",
      "Episodio completato!"}},
    // Holds a character no typed save name can have, so a name never reads as empty.
    // load/save screen: an empty slot, a missing thumbnail
    {138, {"- Empty -", "- Leer -", "- Leeg -", "- Vacío -", "- Vide -", "- Vuoto -"}},
    // not read by the game
    {139, {"Saved Game", "Spielstand", "Opgeslagen spel", "Partida guardada", "Partie sauvée", "Partita salvata"}},
    // load/save screen: mode line of a single-player save
    {140, {"Single Player", "Ein Spieler", "Eén speler", "Un jugador", "Un joueur", "Giocatore singolo"}},
    // load/save screen: mode line (player count, mode name)
    {141,
     {"%d players, %s", "%d Spieler, %s", "%d spelers, %s", "%d jugadores, %s", "%d joueurs, %s",
      "%d giocatori, %s"}},
    // centre message after saving
    {142,
     {"Game saved", "Spiel gespeichert", "Spel opgeslagen", "Partida guardada", "Partie sauvée",
      "Partita salvata"}},
    // view of a player out of the game
    {143, {"You are out!", "Du bist raus!", "Je bent af!", "¡Estás fuera!", "Vous êtes éliminé !", "Sei fuori!"}},
    // sugar rush HUD: seconds left
    {144,
     {"Sugar rush %d", "Zuckerrausch %d", "Suikerroes %d", "Subidón de azúcar %d", "Coup de sucre %d",
      "Scarica di zuccheri %d"}},
    // setup: language page; its title in the list
    {145, {"Language", "Sprache", "Taal", "Idioma", "Langue", "Lingua"}},
    // language page row 0
    {146,
     {"Choose Language", "Sprache wählen", "Kies taal", "Elegir idioma", "Choisir la langue", "Scegli la lingua"}},
    // help screen: what Esc does
    {147, {"Game menu", "Spielmenü", "Spelmenu", "Menú del juego", "Menu du jeu", "Menu di gioco"}},
    // help screen: what F1 does
    {148, {"This help", "Diese Hilfe", "Deze hulp", "Esta ayuda", "Cette aide", "Questo aiuto"}},
    // help screen: what F5 does
    {149, {"Load game", "Spiel laden", "Spel laden", "Cargar partida", "Charger une partie", "Carica partita"}},
    // help screen: what F6 does
    {150, {"Save game", "Spiel speichern", "Spel opslaan", "Guardar partida", "Sauver la partie", "Salva partita"}},
    // not read by the game
    {151,
     {"Network statistics", "Netzwerkstatistik", "Netwerkstatistieken", "Estadísticas de red",
      "Statistiques réseau", "Statistiche di rete"}},
    // not read by the game
    {152,
     {"Player names", "Spielernamen", "Spelersnamen", "Nombres de jugadores", "Noms des joueurs",
      "Nomi dei giocatori"}},
    // help screen: what F9 does
    {153,
     {"Show information", "Infoanzeige", "Informatie tonen", "Mostrar información", "Afficher les infos",
      "Mostra informazioni"}},
    // high scores: a new entry scrolls into place
    {154,
     {"New high score!", "Neuer Rekord!", "Nieuwe topscore!", "¡Nuevo récord!", "Nouveau record !",
      "Nuovo record!"}},
    // high scores: the name is typed
    {155,
     {"Enter your name", "Gib deinen Namen ein", "Typ je naam", "Escribe tu nombre", "Entrez votre nom",
      "Inserisci il tuo nome"}},
    // --- Key names of the bindings (text 156 + place in the key table) ---
    // key table 0; also an action without bindings
    {156, {"None", "Keine", "Geen", "Ninguna", "Aucune", "Nessuno"}},
    // key A
    {157, {"A", N, N, N, N, N}},
    // key B
    {158, {"B", N, N, N, N, N}},
    // key C
    {159, {"C", N, N, N, N, N}},
    // key D
    {160, {"D", N, N, N, N, N}},
    // key E
    {161, {"E", N, N, N, N, N}},
    // key F
    {162, {"F", N, N, N, N, N}},
    // key G
    {163, {"G", N, N, N, N, N}},
    // key H
    {164, {"H", N, N, N, N, N}},
    // key I
    {165, {"I", N, N, N, N, N}},
    // key J
    {166, {"J", N, N, N, N, N}},
    // key K
    {167, {"K", N, N, N, N, N}},
    // key L
    {168, {"L", N, N, N, N, N}},
    // key M
    {169, {"M", N, N, N, N, N}},
    // key N
    {170, {"N", N, N, N, N, N}},
    // key O
    {171, {"O", N, N, N, N, N}},
    // key P
    {172, {"P", N, N, N, N, N}},
    // key Q
    {173, {"Q", N, N, N, N, N}},
    // key R
    {174, {"R", N, N, N, N, N}},
    // key S
    {175, {"S", N, N, N, N, N}},
    // key T
    {176, {"T", N, N, N, N, N}},
    // key U
    {177, {"U", N, N, N, N, N}},
    // key V
    {178, {"V", N, N, N, N, N}},
    // key W
    {179, {"W", N, N, N, N, N}},
    // key X
    {180, {"X", N, N, N, N, N}},
    // key Y
    {181, {"Y", N, N, N, N, N}},
    // key Z
    {182, {"Z", N, N, N, N, N}},
    // key 0
    {183, {"0", N, N, N, N, N}},
    // key 1
    {184, {"1", N, N, N, N, N}},
    // key 2
    {185, {"2", N, N, N, N, N}},
    // key 3
    {186, {"3", N, N, N, N, N}},
    // key 4
    {187, {"4", N, N, N, N, N}},
    // key 5
    {188, {"5", N, N, N, N, N}},
    // key 6
    {189, {"6", N, N, N, N, N}},
    // key 7
    {190, {"7", N, N, N, N, N}},
    // key 8
    {191, {"8", N, N, N, N, N}},
    // key 9
    {192, {"9", N, N, N, N, N}},
    // numeric pad up
    {193, {"Num 8", N, N, N, N, N}},
    // page up
    {194, {"Page Up", "Bild auf", N, "Re Pág", "Page préc.", "Pag su"}},
    // arrow up; also a joystick pushed up
    {195, {"Up", "Oben", "Omhoog", "Arriba", "Haut", "Su"}},
    // numeric pad down
    {196, {"Num 2", N, N, N, N, N}},
    // page down
    {197, {"Page Down", "Bild ab", N, "Av Pág", "Page suiv.", "Pag giù"}},
    // arrow down; also a joystick pulled down
    {198, {"Down", "Unten", "Omlaag", "Abajo", "Bas", "Giù"}},
    // numeric pad left
    {199, {"Num 4", N, N, N, N, N}},
    // arrow left; also a joystick pushed left
    {200, {"Left", "Links", "Links", "Izquierda", "Gauche", "Sinistra"}},
    // numeric pad right
    {201, {"Num 6", N, N, N, N, N}},
    // arrow right; also a joystick pushed right
    {202, {"Right", "Rechts", "Rechts", "Derecha", "Droite", "Destra"}},
    // space bar
    {203, {"Space", "Leertaste", "Spatie", "Espacio", "Espace", "Spazio"}},
    // enter
    {204, {"Enter", "Eingabe", N, "Intro", "Entrée", "Invio"}},
    // backspace
    {205, {"Backspace", "Rücktaste", N, "Retroceso", "Retour arrière", N}},
    // minus key
    {206, {"-", N, N, N, N, N}},
    // plus/equals key
    {207, {"=", N, N, N, N, N}},
    // numeric pad plus
    {208, {"Num +", N, N, N, N, N}},
    // numeric pad minus
    {209, {"Num -", N, N, N, N, N}},
    // home
    {210, {"Home", "Pos1", N, "Inicio", "Origine", N}},
    // end
    {211, {"End", "Ende", N, "Fin", "Fin", "Fine"}},
    // insert
    {212, {"Insert", "Einfg", N, N, "Inser", "Ins"}},
    // delete
    {213, {"Delete", "Entf", N, "Supr", "Suppr", "Canc"}},
    // numeric pad 0
    {214, {"Num 0", N, N, N, N, N}},
    // numeric pad point
    {215, {"Num .", N, N, N, N, N}},
    // numeric pad 7
    {216, {"Num 7", N, N, N, N, N}},
    // numeric pad 1
    {217, {"Num 1", N, N, N, N, N}},
    // numeric pad 9
    {218, {"Num 9", N, N, N, N, N}},
    // numeric pad 3
    {219, {"Num 3", N, N, N, N, N}},
    // numeric pad enter
    {220, {"Num Enter", N, N, N, N, N}},
    // left control
    {221, {"Left Ctrl", "Strg links", "Ctrl links", "Ctrl izq.", "Ctrl gauche", "Ctrl sinistro"}},
    // right control
    {222, {"Right Ctrl", "Strg rechts", "Ctrl rechts", "Ctrl der.", "Ctrl droit", "Ctrl destro"}},
    // left alt
    {223, {"Left Alt", "Alt", "Alt links", "Alt izq.", "Alt", "Alt"}},
    // right alt
    {224, {"Right Alt", "Alt Gr", "Alt rechts", "Alt Gr", "Alt Gr", "Alt Gr"}},
    // shift
    {225, {"Shift", "Umschalt", N, "Mayús", "Maj", "Maiusc"}},
    // The key table holds this code twice; the first place always wins the look-up.
    // key table 70
    {226, {"None", "Keine", "Geen", "Ninguna", "Aucune", "Nessuno"}},
    // function key F1
    {227, {"F1", N, N, N, N, N}},
    // function key F2
    {228, {"F2", N, N, N, N, N}},
    // function key F3
    {229, {"F3", N, N, N, N, N}},
    // function key F4
    {230, {"F4", N, N, N, N, N}},
    // function key F5
    {231, {"F5", N, N, N, N, N}},
    // function key F6
    {232, {"F6", N, N, N, N, N}},
    // function key F7
    {233, {"F7", N, N, N, N, N}},
    // function key F8
    {234, {"F8", N, N, N, N, N}},
    // function key F9
    {235, {"F9", N, N, N, N, N}},
    // function key F10
    {236, {"F10", N, N, N, N, N}},
    // function key F11
    {237, {"F11", N, N, N, N, N}},
    // function key F12
    {238, {"F12", N, N, N, N, N}},
    // caps lock
    {239, {"Caps Lock", "Feststell", N, "Bloq Mayús", "Verr Maj", "Bloc Maiusc"}},
    // help screen: the key that opens the game menu
    {240, {"Esc", N, N, N, "Échap", N}},
    // a joystick button binding (button number)
    {241, {"Button %d", "Knopf %d", "Knop %d", "Botón %d", "Bouton %d", "Pulsante %d"}},
    // player panel: the chosen joystick is missing
    {242, {"Not found!", "Nicht gefunden!", "Niet gevonden!", "¡No encontrado!", "Introuvable !", "Non trovato!"}},
    // weapon power-up message
    {243, {"Power up!", "Power-up!", "Power-up!", "¡Potenciado!", "Arme renforcée !", "Potenziamento!"}},
    // A game controller's buttons in bit order, comma-separated: the face
    // buttons South, East, West, North, the shoulders, Back, Start, the stick
    // clicks, the triggers (the setup menu names bindings with them).
    {244,
     {"A,B,X,Y,LB,RB,Back,Start,LS,RS,LT,RT", "A,B,X,Y,LB,RB,Zurück,Start,LS,RS,LT,RT",
      "A,B,X,Y,LB,RB,Terug,Start,LS,RS,LT,RT", "A,B,X,Y,LB,RB,Atrás,Start,LS,RS,LT,RT",
      "A,B,X,Y,LB,RB,Retour,Start,LS,RS,LT,RT", "A,B,X,Y,LB,RB,Indietro,Start,LS,RS,LT,RT"}},
    // connection: TCP/IP without list servers
    {245,
     {"TCP/IP Local Network", "TCP/IP lokales Netz", "TCP/IP lokaal netwerk", "TCP/IP red local",
      "TCP/IP réseau local", "TCP/IP rete locale"}},
    // chat line prompt
    {246, {"Say: ", "Sagen: ", "Zeg: ", "Decir: ", "Dire : ", "Scrivi: "}},
    // player count title, split screen
    {247,
     {"How many Players?", "Wie viele Spieler?", "Hoeveel spelers?", "¿Cuántos jugadores?", "Combien de joueurs ?",
      "Quanti giocatori?"}},
    // player count heading, network game
    {248,
     {"Network Game", "Netzwerkspiel", "Netwerkspel", "Partida en red", "Partie en réseau", "Partita in rete"}},
    // The host settings put "Max " in front of it for the player limit.
    // player count heading, split screen
    {249, {"Players", "Spieler", "Spelers", "Jugadores", "Joueurs", "Giocatori"}},
    // player set-up heading, network game
    {250,
     {"Network Game", "Netzwerkspiel", "Netwerkspel", "Partida en red", "Partie en réseau", "Partita in rete"}},
    // player set-up heading, split screen
    {251,
     {"Split Screen", "Geteilter Bildschirm", "Gedeeld scherm", "Pantalla dividida", "Écran partagé",
      "Schermo diviso"}},
    // player panel heading (player number)
    {252, {"Player %d", "Spieler %d", "Speler %d", "Jugador %d", "Joueur %d", "Giocatore %d"}},
    // player set-up item (player number)
    {253,
     {"Set up Player %d", "Spieler %d einrichten", "Speler %d instellen", "Configurar jugador %d",
      "Régler le joueur %d", "Imposta giocatore %d"}},
    // player panel: colour label
    {254, {"Colours", "Farben", "Kleuren", "Colores", "Couleurs", "Colori"}},
    // player set-up: no team; the default colours item
    {255, {"None", "Keins", "Geen", "Ninguno", "Aucun", "Nessuno"}},
    // player panel: input device label
    {256, {"Controls", "Steuerung", "Besturing", "Controles", "Commandes", "Comandi"}},
    // detail options row 0
    {257,
     {"Hardware Acceleration", "Hardwarebeschleunigung", "Hardwareversnelling", "Aceleración por hardware",
      "Accélération matérielle", "Accelerazione hardware"}},
    // detail options row 1
    {258,
     {"Textured Background", "Texturierter Hintergrund", "Getextureerde achtergrond", "Fondo con textura",
      "Fond texturé", "Sfondo con texture"}},
    // detail options row 2
    {259, {"MMX Support", "MMX-Unterstützung", "MMX-ondersteuning", "Soporte MMX", "Support MMX", "Supporto MMX"}},
    // detail options row 3
    {260,
     {"Ambient Lighting", "Umgebungslicht", "Omgevingslicht", "Luz ambiental", "Éclairage ambiant",
      "Luce ambientale"}},
    // not read by the game
    {261,
     {"Detail Options", "Detailoptionen", "Detailopties", "Opciones de detalle", "Options de détail",
      "Opzioni dettaglio"}},
    // not read by the game
    {262,
     {"Video Options", "Grafikoptionen", "Beeldopties", "Opciones de vídeo", "Options vidéo", "Opzioni video"}},

    // --- Network game screens ---
    // join screen subtitle
    {263,
     {"Choose a Server", "Server wählen", "Kies een server", "Elige un servidor", "Choisissez un serveur",
      "Scegli un server"}},
    // join screen title
    {264, {"Join Game", "Spiel beitreten", "Meedoen", "Unirse a partida", "Rejoindre une partie", "Unisciti"}},
    // join screen: the list servers failed
    {265,
     {"No list server could be reached", "Kein Listenserver erreichbar", "Geen lijstserver bereikbaar",
      "Ningún servidor de listas responde", "Aucun serveur de liste joignable",
      "Nessun server di elenco raggiungibile"}},
    // join screen: second line of the failure
    {266,
     {"Type a server address below", "Gib unten eine Serveradresse ein", "Typ hieronder een serveradres",
      "Escribe abajo una dirección", "Tapez une adresse ci-dessous", "Scrivi sotto un indirizzo"}},
    // not read by the game
    {267, {"Connecting...", "Verbinde...", "Verbinden...", "Conectando...", "Connexion...", "Connessione..."}},
    // join screen: typed address label
    {268, {"Address:", "Adresse:", "Adres:", "Dirección:", "Adresse :", "Indirizzo:"}},
    // join screen: empty list, internet
    {269,
     {"Asking the list servers...", "Frage die Listenserver...", "Lijstservers vragen...",
      "Consultando los servidores...", "Interrogation des serveurs...", "Interrogo i server..."}},
    // join screen: empty list, local network
    {270,
     {"Searching the network...", "Suche im Netzwerk...", "Netwerk doorzoeken...", "Buscando en la red...",
      "Recherche sur le réseau...", "Cerco nella rete..."}},
    // join screen: below the empty list, local network
    {271,
     {"No games found yet", "Noch keine Spiele gefunden", "Nog geen spellen gevonden", "Aún no hay partidas",
      "Aucune partie trouvée", "Nessuna partita trovata"}},
    // host settings title
    {272, {"Host Game", "Spiel eröffnen", "Spel openen", "Crear partida", "Créer une partie", "Crea partita"}},
    // host settings: treasure hunt target label
    {273,
     {"Gems to win", "Edelsteine zum Sieg", "Edelstenen om te winnen", "Gemas para ganar", "Gemmes pour gagner",
      "Gemme per vincere"}},
    // not read by the game
    {274, {"Laps", "Runden", "Rondes", "Vueltas", "Tours", "Giri"}},
    // host settings: private game label
    {275, {"Private Game", "Privates Spiel", "Privé spel", "Partida privada", "Partie privée", "Partita privata"}},
    // host settings: not private
    {276, {"No", "Nein", "Nee", "No", "Non", "No"}},
    // host settings: private
    {277, {"Yes", "Ja", "Ja", "Sí", "Oui", "Sì"}},
    // join screen: put before a typed address to name the entry
    {278, {"Server", N, N, "Servidor", "Serveur", N}},
    // HUD sign during the attract sequence
    {279, {"Demo", N, N, N, "Démo", N}},
    // host or join title
    {280,
     {"Network Game", "Netzwerkspiel", "Netwerkspel", "Partida en red", "Partie en réseau", "Partita in rete"}},
    // join, first line
    {281,
     {"Join a Game", "Einem Spiel beitreten", "Meedoen met een spel", "Unirse a una partida",
      "Rejoindre une partie", "Unisciti a una partita"}},
    // join, second line
    {282, {"- Client -", N, N, "- Cliente -", N, N}},
    // host, first line
    {283,
     {"Host a Game", "Ein Spiel eröffnen", "Een spel openen", "Crear una partida", "Créer une partie",
      "Crea una partita"}},
    // Host, second line. The host settings label the server name with it, its
    // leading "- " turned into the program's own-text sign, its last character
    // dropped, and text 24 after it: "Server Name".
    {284, {"- Server -", N, N, "- Servidor -", "- Serveur -", N}},
    // player count title, network game
    {285,
     {"Players on this Computer", "Spieler an diesem Computer", "Spelers op deze computer",
      "Jugadores en este ordenador", "Joueurs sur cet ordinateur", "Giocatori su questo computer"}},
    // host settings: level label; custom level list title
    {286, {"Level", "Level", "Level", "Nivel", "Niveau", "Livello"}},
    // loading screen of a waiting client
    {287,
     {"Waiting for the Server", "Warte auf den Server", "Wachten op de server", "Esperando al servidor",
      "En attente du serveur", "In attesa del server"}},
    // loading screen of a waiting or downloading client
    {288,
     {"Press Esc to cancel", "Esc zum Abbrechen", "Esc om te annuleren", "Esc para cancelar", "Échap pour annuler",
      "Esc per annullare"}},
    // password label
    {289, {"Password", "Passwort", "Wachtwoord", "Contraseña", "Mot de passe", "Password"}},
    // loading screen during a download
    {290,
     {"Downloading the Level", "Lade den Level herunter", "Level downloaden", "Descargando el nivel",
      "Téléchargement du niveau", "Scaricamento del livello"}},
    // game mode 5
    {291,
     {"Capture the Flag", "Flaggenjagd", "Vlag veroveren", "Captura la bandera", "Capture du drapeau",
      "Cattura la bandiera"}},
    // host settings: capture the flag target label
    {292,
     {"Captures to win", "Eroberungen zum Sieg", "Vlaggen om te winnen", "Capturas para ganar",
      "Captures pour gagner", "Catture per vincere"}},
    // short name of capture the flag (host settings, server list)
    {293, {"Flag", "Flagge", "Vlag", "Bandera", "Drapeau", "Bandiera"}},
    // short name of treasure hunt (host settings, server list)
    {294, {"Treasure", "Schatz", "Schat", "Tesoro", "Trésor", "Tesoro"}},
    // The first word is the team's name on the player set-up screen.
    // capture the flag HUD: team 0's captures and the target
    {295, {"Blue %d/%d", "Blau %d/%d", "Blauw %d/%d", "Azul %d/%d", "Bleu %d/%d", "Blu %d/%d"}},
    // capture the flag HUD: team 1's captures and the target
    {296, {"Red %d/%d", "Rot %d/%d", "Rood %d/%d", "Rojo %d/%d", "Rouge %d/%d", "Rosso %d/%d"}},
    // server list: an entry not answered yet
    {297, {"Pinging...", "Anfrage...", "Pingen...", "Comprobando...", "Ping...", "Ping..."}},
    // network error screen title
    {298, {"Network Error", "Netzwerkfehler", "Netwerkfout", "Error de red", "Erreur réseau", "Errore di rete"}},
    // network error on the server
    {299,
     {"The network game could not start", "Das Netzwerkspiel konnte nicht starten",
      "Het netwerkspel kon niet starten", "No se pudo iniciar la partida en red",
      "La partie en réseau n'a pas démarré", "La partita in rete non è partita"}},
    // network error: another version
    {300,
     {"The server runs another version", "Der Server hat eine andere Version", "De server heeft een andere versie",
      "El servidor usa otra versión", "Le serveur a une autre version", "Il server usa un'altra versione"}},
    // not read by the game
    {301,
     {"Could not connect", "Keine Verbindung möglich", "Kon geen verbinding maken", "No se pudo conectar",
      "Connexion impossible", "Impossibile connettersi"}},
    // network error: any other reason
    {302,
     {"The connection failed", "Die Verbindung ist gescheitert", "De verbinding is mislukt",
      "La conexión ha fallado", "La connexion a échoué", "La connessione è fallita"}},
    // password entry: refused
    {303,
     {"Wrong password", "Falsches Passwort", "Verkeerd wachtwoord", "Contraseña incorrecta",
      "Mot de passe incorrect", "Password errata"}},
    // password entry title
    {304,
     {"Enter Password", "Passwort eingeben", "Wachtwoord invoeren", "Introduce la contraseña",
      "Entrez le mot de passe", "Inserisci la password"}},
    // network error advice, line 1
    {305,
     {"Check the network connection", "Prüfe die Netzwerkverbindung", "Controleer de netwerkverbinding",
      "Comprueba la conexión de red", "Vérifiez la connexion réseau", "Controlla la connessione di rete"}},
    // network error advice, line 2
    {306,
     {"and the server address,", "und die Serveradresse", "en het serveradres", "y la dirección del servidor",
      "et l'adresse du serveur,", "e l'indirizzo del server,"}},
    // network error advice, line 3
    {307,
     {"then try again.", "und versuche es erneut.", "en probeer het opnieuw.", "e inténtalo de nuevo.",
      "puis réessayez.", "poi riprova."}},
    // console: a flag was taken (carrier's name)
    {308,
     {"%s took a flag!", "%s hat eine Flagge!", "%s heeft een vlag!", "¡%s tiene una bandera!",
      "%s a pris un drapeau !", "%s ha preso una bandiera!"}},
    // console: a kill (killer's name, victim's name)
    {309,
     {"%s defeated %s", "%s besiegt %s", "%s verslaat %s", "%s derrota a %s", "%s a battu %s", "%s ha battuto %s"}},
    // console: this machine's player killed (killer's name)
    {310,
     {"%s got you!", "%s hat dich erwischt!", "%s heeft je te pakken!", "¡%s te ha pillado!", "%s vous a eu !",
      "%s ti ha preso!"}},
    // console: this machine's player killed without a killer
    {311,
     {"You are down!", "Du bist erledigt!", "Je bent neer!", "¡Has caído!", "Vous êtes à terre !", "Sei a terra!"}},
    // console: a player killed without a killer (victim's name)
    {312, {"%s is down!", "%s ist erledigt!", "%s is neer!", "¡%s ha caído!", "%s est à terre !", "%s è a terra!"}},
    // console: a player killed itself (victim's name)
    {313,
     {"%s hit themselves!", "%s hat sich selbst erwischt!", "%s raakte zichzelf!", "¡%s se dio a sí mismo!",
      "%s s'est touché !", "%s si è colpito da solo!"}},
    // console: a player joined (name)
    {314,
     {"%s joined the game", "%s spielt mit", "%s doet mee", "%s se ha unido", "%s a rejoint la partie",
      "%s è entrato in gioco"}},
    // console: a player left (name)
    {315,
     {"%s left the game", "%s ist gegangen", "%s is vertrokken", "%s se ha ido", "%s a quitté la partie",
      "%s ha lasciato il gioco"}},
    // network error: no room on the server
    {316,
     {"The server is full", "Der Server ist voll", "De server is vol", "El servidor está lleno",
      "Le serveur est plein", "Il server è pieno"}},
    // network error: a broken login
    {317,
     {"The server refused the login", "Der Server lehnt die Anmeldung ab", "De server weigert de aanmelding",
      "El servidor rechazó el acceso", "Le serveur a refusé la connexion", "Il server ha rifiutato l'accesso"}},
    // network error: reason 5
    {318,
     {"The connection was refused", "Die Verbindung wurde abgewiesen", "De verbinding werd geweigerd",
      "La conexión fue rechazada", "La connexion a été refusée", "La connessione è stata rifiutata"}},
    // network error: a failed download or level check
    {319,
     {"The level could not be downloaded", "Der Level konnte nicht geladen werden",
      "Het level kon niet worden gedownload", "No se pudo descargar el nivel",
      "Le niveau n'a pas pu être téléchargé", "Impossibile scaricare il livello"}},
    // network error: the stream closed
    {320,
     {"The connection was closed", "Die Verbindung wurde getrennt", "De verbinding werd verbroken",
      "Se cerró la conexión", "La connexion a été fermée", "La connessione è stata chiusa"}},
    // network error: a read failed
    {321,
     {"Reading from the network failed", "Lesen vom Netzwerk gescheitert", "Lezen van het netwerk mislukt",
      "Error al leer de la red", "Erreur de lecture réseau", "Errore di lettura dalla rete"}},
    // network error: time-out
    {322,
     {"The server stopped answering", "Der Server antwortet nicht mehr", "De server antwoordt niet meer",
      "El servidor no responde", "Le serveur ne répond plus", "Il server non risponde più"}},
    // network error: the server stopped
    {323,
     {"The server ended the game", "Der Server hat das Spiel beendet", "De server heeft het spel beëindigd",
      "El servidor terminó la partida", "Le serveur a terminé la partie", "Il server ha chiuso la partita"}},
    // console: team 0 captured a flag
    {324,
     {"Blue team scores!", "Team Blau punktet!", "Team blauw scoort!", "¡Punto del equipo azul!",
      "L'équipe bleue marque !", "La squadra blu segna!"}},
    // console: team 1 captured a flag
    {325,
     {"Red team scores!", "Team Rot punktet!", "Team rood scoort!", "¡Punto del equipo rojo!",
      "L'équipe rouge marque !", "La squadra rossa segna!"}},
    // not read by the game
    {326,
     {"Flag returned", "Flagge zurück", "Vlag terug", "Bandera devuelta", "Drapeau rendu", "Bandiera tornata"}},
    // custom level list: empty
    {327,
     {"No custom levels found", "Keine eigenen Level gefunden", "Geen eigen levels gevonden",
      "No hay niveles propios", "Aucun niveau perso trouvé", "Nessun livello personale"}},
};
const size_t kDemoTextCount = sizeof kDemoTexts / sizeof kDemoTexts[0];

// Signs of the demo levels: the level's event map shows slot n with a level
// text event whose parameter is n. Lines of a sign are split with '\n'; a
// sign keeps to two lines that fit a quarter of a 320-pixel screen (SignText
// breaks a longer line, and the sign test holds them to it), and '\u00A0'
// keeps a word with the mark after it.
const DemoLevelText kDemoLevelTexts[] = {
    // Demo1
    {0, 0,
     {"Welcome to\nthe demo!", "Willkommen\nzur Demo!", "Welkom bij\nde demo!",
      "¡Bienvenido\na la demo!", "Bienvenue\ndans la démo\u00A0!", "Benvenuto\nnella demo!"}},
    {0, 1,
     {"100 gems give\nan extra life", "100 Steine:\nein Extraleben", "100 stenen:\neen extra leven",
      "100 gemas:\nuna vida extra", "100 gemmes\u00A0:\nune vie de plus", "100 gemme:\nuna vita extra"}},
    {0, 2,
     {"Springs throw\nyou high", "Federn werfen\ndich hoch", "Veren gooien\nje omhoog",
      "Los muelles\nte lanzan", "Les ressorts\nvous lancent", "Le molle ti\nlanciano"}},
    {0, 3,
     {"The exit\nis near!", "Der Ausgang\nist nah!", "De uitgang\nis dichtbij!",
      "¡La salida\nestá cerca!", "La sortie\nest proche\u00A0!", "L'uscita\nè vicina!"}},
    // Demo2
    {1, 0,
     {"Welcome to\nlevel two!", "Willkommen\nin Level zwei!", "Welkom in\nlevel twee!",
      "¡Bienvenido\nal nivel dos!", "Bienvenue au\nniveau deux\u00A0!", "Benvenuto al\nlivello due!"}},
    {1, 1,
     {"Shoot enemies\nbefore they come", "Triff Gegner,\nbevor sie kommen", "Schiet vijanden\nvoor ze komen",
      "Dispara antes\nde que lleguen", "Tirez avant\nqu'ils arrivent", "Spara prima\nche arrivino"}},
    {1, 2,
     {"Look out for\nhidden paths", "Achte auf\ngeheime Wege", "Zoek naar\nverborgen paden",
      "Busca caminos\nocultos", "Cherchez les\npassages secrets", "Cerca passaggi\nnascosti"}},
    {1, 3,
     {"Well done! The\ndemo ends here.", "Gut gemacht!\nDie Demo endet.", "Goed gedaan!\nDe demo eindigt.",
      "¡Bien hecho!\nFin de la demo.", "Bravo\u00A0! La\ndémo finit ici.", "Ben fatto!\nFine della demo."}},
    // Demo3
    {2, 0,
     {"Wilds: walkers\nand fighters", "Wildnis: Läufer\nund Kämpfer", "Wildernis:\nlopers, vechters",
      "Lo salvaje:\nbichos que luchan", "Nature\u00A0: bêtes\net guerriers", "Terre selvagge:\nbestie feroci"}},
    {2, 1,
     {"Jump on them\nor shoot them", "Spring drauf\noder schieß", "Spring erop\nof schiet",
      "Salta encima\no dispara", "Sautez dessus\nou tirez", "Saltaci sopra\no spara"}},
    {2, 2,
     {"Some lizards\nfly", "Manche Echsen\nfliegen", "Hagedissen\nkunnen vliegen",
      "Algunos\nlagartos vuelan", "Certains\nlézards volent", "Alcune lucertole\nvolano"}},
    {2, 3,
     {"The woods\nlie ahead", "Vor dir liegt\nder Wald", "Het bos\nligt voor je",
      "El bosque\nestá delante", "La forêt est\ndevant vous", "Il bosco è\npiù avanti"}},
    // Demo4
    {3, 0,
     {"The woods:\nflyers, a witch", "Der Wald:\nFlieger, Hexe", "Het bos:\nvliegers, heks",
      "El bosque:\nvoladores, bruja", "La forêt\u00A0:\nvolants, sorcière", "Il bosco:\nvolatori, strega"}},
    {3, 1,
     {"Swimmers below!\nMind the water", "Schwimmer unten!\nVorsicht, Wasser", "Zwemmers onder!\nPas op, water",
      "¡Peces abajo!\nOjo con el agua", "Nageurs en bas\u00A0!\nGare à l'eau", "Pesci sotto!\nAttento all'acqua"}},
    {3, 2,
     {"Bats sleep\nunder the roof", "Fledermäuse\nunterm Dach", "Vleermuizen\nonder het dak",
      "Murciélagos\nbajo el techo", "Chauves-souris\nau plafond", "Pipistrelli\nsotto il tetto"}},
    {3, 3,
     {"Beware of\nthe witch!", "Hüte dich vor\nder Hexe!", "Pas op voor\nde heks!",
      "¡Cuidado con\nla bruja!", "Attention à\nla sorcière\u00A0!", "Attento alla\nstrega!"}},
    // Demo5
    {4, 0,
     {"The works:\ncrates, machines", "Die Werkstatt:\nKisten, Maschinen", "De werkplaats:\nkisten, machines",
      "El taller:\ncajas y máquinas", "L'atelier\u00A0:\ncaisses, machines", "L'officina:\ncasse e macchine"}},
    {4, 1,
     {"Shoot the\ncrates open", "Schieß die\nKisten auf", "Schiet de\nkisten open",
      "Dispara a\nlas cajas", "Tirez sur\nles caisses", "Spara alle\ncasse"}},
    {4, 2,
     {"Over the bridge,\nonto the chains", "Über die Brücke,\nauf die Ketten", "Over de brug,\nop de kettingen",
      "Puente, luego\nlas cadenas", "Passez le pont,\npuis les chaînes", "Passa il ponte,\npoi le catene"}},
    {4, 3,
     {"The switch\nopens the gate", "Der Schalter\nöffnet das Tor", "De schakelaar\nopent de poort",
      "El interruptor\nabre la puerta", "L'interrupteur\nouvre la porte", "L'interruttore\napre il cancello"}},
    // Demo6: its sign, then the texts the bosses show when beaten
    {5, 0,
     {"The lair:\nsix bosses wait", "Der Bau: sechs\nBosse warten", "Het hol:\nzes bazen wachten",
      "Guarida: seis\njefes esperan", "Repaire\u00A0: six\nboss attendent", "La tana: sei\nboss aspettano"}},
    {5, 1,
     {"The rock turtle\nfalls!", "Die Schildkröte\naus Fels fällt!", "De rotsschildpad\nvalt!",
      "¡Cae la tortuga\nde roca!", "La tortue de\npierre tombe\u00A0!", "La tartaruga\ndi roccia cade!"}},
    {5, 2,
     {"The twill\nis beaten!", "Der Twill\nist besiegt!", "De twill is\nverslagen!",
      "¡El twill\nha caído!", "Le twill est\nvaincu\u00A0!", "Il twill è\nsconfitto!"}},
    {5, 3,
     {"The queen\nis defeated!", "Die Königin\nist besiegt!", "De koningin\nis verslagen!",
      "¡La reina\nha caído!", "La reine est\nvaincue\u00A0!", "La regina è\nsconfitta!"}},
    {5, 4,
     {"The grel boss\nis down!", "Der Grel-Boss\nliegt am Boden!", "De grel-baas\nligt neer!",
      "¡El jefe grel\nha caído!", "Le boss grel\nest à terre\u00A0!", "Il boss grel\nè a terra!"}},
    {5, 5,
     {"The uterus\nis no more!", "Der Uterus ist\nnicht mehr!", "De uterus is\nniet meer!",
      "¡El útero ya\nno existe!", "L'utérus\nn'est plus\u00A0!", "L'utero non\nc'è più!"}},
    {5, 6,
     {"Brom is\nbeaten!", "Brom ist\nbesiegt!", "Brom is\nverslagen!",
      "¡Brom ha\nsido vencido!", "Brom est\nvaincu\u00A0!", "Brom è\nsconfitto!"}},
    // Demo7: its sign, the bosses' texts, and Morov's two
    {6, 0,
     {"The keep:\nthe last bosses", "Der Turm:\ndie letzten Bosse", "De burcht:\nde laatste bazen",
      "La torre:\nlos últimos jefes", "Le donjon\u00A0:\nles derniers boss", "La rocca:\ngli ultimi boss"}},
    {6, 1,
     {"Gort is\nbeaten!", "Gort ist\nbesiegt!", "Gort is\nverslagen!",
      "¡Gort ha\nsido vencido!", "Gort est\nvaincu\u00A0!", "Gort è\nsconfitto!"}},
    {6, 2,
     {"The robot\nbreaks down!", "Der Roboter\nbricht zusammen!", "De robot valt\nuit elkaar!",
      "¡El robot\nse rompe!", "Le robot\ns'effondre\u00A0!", "Il robot\nsi rompe!"}},
    {6, 3,
     {"Morov: My robot\nwill stop you!", "Morov: Mein\nRoboter siegt!", "Morov: Mijn\nrobot wint!",
      "Morov: ¡Mi robot\nte detendrá!", "Morov\u00A0: Mon\nrobot gagnera\u00A0!", "Morov: Il mio\nrobot vincerà!"}},
    {6, 4,
     {"Morov: This is\nnot the end!", "Morov: Das ist\nnicht das Ende!", "Morov: Dit is\nniet het einde!",
      "Morov: ¡Esto\nno acaba aquí!", "Morov\u00A0: Ce\nn'est pas fini\u00A0!", "Morov: Non\nè finita!"}},
    {6, 5,
     {"Devil Morov\nis defeated!", "Teufel Morov\nist besiegt!", "Duivel Morov\nis verslagen!",
      "¡Morov el diablo\nha caído!", "Morov le diable\nest vaincu\u00A0!", "Morov il diavolo\nè sconfitto!"}},
    {6, 6,
     {"The sonic ship\ngoes down!", "Das Schallschiff\nstürzt ab!", "Het geluidsschip\nstort neer!",
      "¡La nave sónica\ncae!", "Le vaisseau\nsonique tombe\u00A0!", "La nave sonica\nprecipita!"}},
    // BATTLE1, RACE1, TREASUR1, CAPTURE1
    {7, 0,
     {"Battle: shoot\nthe others", "Kampf: triff\ndie anderen", "Gevecht: raak\nde anderen",
      "Batalla:\ndispara a todos", "Combat\u00A0: visez\nles autres", "Battaglia:\ncolpisci tutti"}},
    // The HUDs of a race and of capture the flag count on two lines at the
    // top left: the signs of their levels start a line lower.
    {8, 0,
     {"\nRace: five laps\nby the warp", "\nRennen: fünf\nRunden, per Tor", "\nRace: vijf\nrondes, via poort",
      "\nCarrera: cinco\nvueltas", "\nCourse\u00A0: cinq\ntours", "\nCorsa: cinque\ngiri"}},
    {9, 0,
     {"Hunt: gems,\nthen the exit", "Schatzsuche:\nSteine, Ausgang", "Schattenjacht:\nstenen, uitgang",
      "Búsqueda: gemas,\nluego salida", "Chasse\u00A0: gemmes,\npuis la sortie", "Caccia: gemme,\npoi l'uscita"}},
    // A line lower, as the race's, and short: its flags stand beside the
    // counters.
    {10, 0,
     {"\nBring their\nflag home!", "\nHol ihre\nFahne heim!", "\nHaal hun\nvlag thuis!",
      "\n¡Trae su\nbandera!", "\nPrenez leur\ndrapeau\u00A0!", "\nRuba la loro\nbandiera!"}},
    // EPMEAD, the first episode's level: its signs teach
    {11, 0,
     {"Meadow Trail!\nRun to the right", "Wiesenpfad!\nLauf nach rechts", "Het Weidepad!\nLoop naar rechts",
      "¡El Prado!\nVe a la derecha", "Sentier du pré\u00A0!\nCourez à droite", "Il Prato!\nCorri a destra"}},
    {11, 1,
     {"100 gems give\nan extra life", "100 Steine:\nein Extraleben", "100 stenen:\neen extra leven",
      "100 gemas:\nuna vida extra", "100 gemmes\u00A0:\nune vie de plus", "100 gemme:\nuna vita extra"}},
    {11, 2,
     {"Jump on enemies\nor shoot them", "Spring drauf\noder schieß", "Spring erop\nof schiet",
      "Salta encima\no dispara", "Sautez dessus\nou tirez", "Saltaci sopra\no spara"}},
    {11, 3,
     {"A spring throws\nyou: step on it", "Die Feder wirft\ndich: tritt drauf", "De veer gooit je\nomhoog: stap op",
      "El muelle te\nlanza: písalo", "Le ressort\u00A0:\nmarchez dessus", "La molla ti\nlancia: salici"}},
    {11, 4,
     {"Checkpoint:\nyou go on here", "Kontrollpunkt:\nweiter ab hier", "Controlepunt:\nhier verder",
      "Control:\nsigues desde aquí", "Contrôle\u00A0:\nvous repartez ici", "Controllo:\nriparti da qui"}},
    {11, 5,
     {"The exit\nis near!", "Der Ausgang\nist nah!", "De uitgang\nis dichtbij!",
      "¡La salida\nestá cerca!", "La sortie\nest proche\u00A0!", "L'uscita\nè vicina!"}},
    // EPCAST, the second episode's level
    {12, 0,
     {"Castle at dusk:\nclimb its walls", "Burg bei Nacht:\nklettere hoch", "Kasteel:\nbeklim de muren",
      "El castillo:\nescala los muros", "Le château\u00A0:\ngrimpez aux murs", "Il castello:\nscala le mura"}},
    {12, 1,
     {"Up the ramp to\nthe battlements", "Die Rampe hoch\nzu den Zinnen", "De helling op\nnaar de kantelen",
      "Sube la rampa\nhasta las almenas", "Par la rampe\nsur les remparts", "Sali la rampa\nfino ai merli"}},
    {12, 2,
     {"Skeletons take\nthree hits", "Skelette halten\ndrei Treffer aus", "Skeletten kunnen\ndrie klappen aan",
      "Los esqueletos\naguantan tres", "Les squelettes\u00A0:\ntrois coups", "Gli scheletri\nreggono tre colpi"}},
    {12, 3,
     {"The spring takes\nyou up the keep", "Die Feder bringt\ndich zum Turm", "De veer brengt\nje naar boven",
      "El muelle te\nsube a la torre", "Le ressort vous\nmonte au donjon", "La molla ti\nporta al mastio"}},
    {12, 4,
     {"The exit\nis near!", "Der Ausgang\nist nah!", "De uitgang\nis dichtbij!",
      "¡La salida\nestá cerca!", "La sortie\nest proche\u00A0!", "L'uscita\nè vicina!"}},
};
const size_t kDemoLevelTextCount = sizeof kDemoLevelTexts / sizeof kDemoLevelTexts[0];

std::string SignText(const std::string& game_bytes) {
    // A sign is held at the top of the view, where the HUD's score, counters
    // and hearts stand: it starts with an empty line, so its words begin
    // below them. Its lines fit the narrowest view, a quarter of a 320-pixel
    // screen, with the two pixels a held sign waves either way. Words are
    // set apart by the font's narrow no-break space (a space would open a
    // gap of 16 pixels in the waving text), and a line breaks at a space.
    constexpr int kLineWidth = 148;
    constexpr char kNarrowSpace = '\xA0';
    auto advance = [](char c) { return demo_anims::SmallFontAdvance(static_cast<uint8_t>(c == ' ' ? kNarrowSpace : c)); };
    std::string out = "@";
    size_t begin = 0;
    while (begin <= game_bytes.size()) {
        size_t end = game_bytes.find('\n', begin);
        if (end == std::string::npos) end = game_bytes.size();
        std::string line = game_bytes.substr(begin, end - begin);
        for (;;) {
            int width = 0;
            size_t fits = line.size(), last_space = std::string::npos;
            for (size_t i = 0; i < line.size(); ++i) {
                width += advance(line[i]);
                if (width > kLineWidth) {
                    fits = i;
                    break;
                }
                if (line[i] == ' ') last_space = i;
            }
            if (fits == line.size() || last_space == std::string::npos) break;
            out += line.substr(0, last_space) + '@';
            line = line.substr(last_space + 1);
        }
        out += line;
        if (end == game_bytes.size()) break;
        out += '@';
        begin = end + 1;
    }
    for (char& c : out)
        if (c == ' ') c = kNarrowSpace;
    return out;
}
