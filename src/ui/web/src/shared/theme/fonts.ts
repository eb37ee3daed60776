// The token sheet, then the two typefaces (bundled; no remote font): Inter for text, Cinzel for game names.
import './tokens.css';
import '@fontsource-variable/cinzel';
import '@fontsource-variable/inter';
