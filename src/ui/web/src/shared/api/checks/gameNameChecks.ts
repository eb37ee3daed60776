import { absentOr, integerBetween, isObject, matches, nullOr, oneOf, record, type Check } from './shape';

/** 1 to 32 characters counted as Unicode code points. */
export const gameName: Check = (v) => {
  if (typeof v !== 'string') return false;
  const n = [...v].length;
  return n >= 1 && n <= 32;
};

export const nameRules = record({
  minLength: integerBetween(1, 32),
  maxLength: integerBetween(1, 32),
  charset: matches(/^[a-z][a-z0-9-]{0,31}$/),
});

export const nameState = record({ name: nullOr(gameName), rules: absentOr(nameRules) });

const reason = oneOf('NAME_TAKEN', 'NAME_INVALID', 'NAME_RESERVED');
export const availability: Check = (v) =>
  isObject(v) &&
  ((v.available === true && v.reason === undefined) || (v.available === false && reason(v.reason)));

export const claim = record({ name: gameName });
